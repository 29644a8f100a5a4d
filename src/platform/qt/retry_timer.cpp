// The retries' pauses: a quarter of a second, doubled each time, up to 4 s.
#include "platform/qt/retry_timer.h"

#include <algorithm>
#include <utility>

namespace quorvel::qt {

RetryTimer::RetryTimer(std::function<bool()> retry) : retry_(std::move(retry)) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    if (retry_()) return;
    interval_ = std::min(interval_ * 2, kLongestInterval);
    timer_.start(interval_);
  });
}

void RetryTimer::Arm() {
  if (timer_.isActive()) return;
  interval_ = kFirstInterval;
  timer_.start(interval_);
}

}  // namespace quorvel::qt
