// SIGTERM, SIGINT and SIGHUP turned into a call from the event loop, through a self-pipe.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace quorvel::qt {

// Turns SIGTERM, SIGINT and SIGHUP into one call of `on_signal` from the event loop. The signal
// handler only writes a byte to a pipe; nothing of Qt runs inside it.
class ShutdownSignals {
 public:
  explicit ShutdownSignals(std::function<void()> on_signal);
  ~ShutdownSignals();
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

 private:
  std::function<void()> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quorvel::qt
