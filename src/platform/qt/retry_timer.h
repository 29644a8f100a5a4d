// A call retried from the event loop, further apart each time, until it succeeds.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace quorvel::qt {

// Calls `retry` from the event loop, once armed, until it returns true: after a quarter of a
// second, then at twice the pause each time, up to every 4 s. Unarmed, it never wakes.
class RetryTimer {
 public:
  explicit RetryTimer(std::function<bool()> retry);
  void Arm();

 private:
  static constexpr std::chrono::milliseconds kFirstInterval{250};
  static constexpr std::chrono::milliseconds kLongestInterval{4000};
  std::function<bool()> retry_;
  QTimer timer_;
  std::chrono::milliseconds interval_ = kFirstInterval;
};

}  // namespace quorvel::qt
