// The self-pipe: a signal handler writes one byte, the event loop reads it and makes the call.
#include "platform/qt/shutdown_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quorvel::qt {

namespace {

int signal_pipe[2] = {-1, -1};

extern "C" void OnShutdownSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)) {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr,
                 "quorvel: no pipe for SIGTERM, SIGINT and SIGHUP (%s); they end the program "
                 "without saving its settings\n",
                 std::strerror(errno));
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char buffer[64];
    while (read(signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (on_signal_) on_signal_();
  });
  struct sigaction action {};
  action.sa_handler = OnShutdownSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(signal_number, &action, nullptr) != 0) {
      std::fprintf(stderr,
                   "quorvel: SIG%s cannot be caught (%s); it ends the program without saving "
                   "its settings\n",
                   sigabbrev_np(signal_number), std::strerror(errno));
    }
  }
  // NOTE: libxcb writes to the X server's socket with writev, so a write just after the server
  // went away would end the program by SIGPIPE, past the shutdown that Qt's exit on a broken
  // connection runs; ignored, the write fails and that shutdown runs.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    std::fprintf(stderr,
                 "quorvel: SIGPIPE cannot be ignored (%s); an X server that goes away may end the "
                 "program without saving its settings\n",
                 std::strerror(errno));
  }
}

ShutdownSignals::~ShutdownSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace quorvel::qt
