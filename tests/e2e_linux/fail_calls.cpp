// Loaded into quorvel with LD_PRELOAD, makes the calls named in QUORVEL_FAIL_CALLS fail, so a test
// can see what the program says when they do: "pipe2" (the shutdown signals' pipe), "sigaction"
// (the handlers of SIGTERM, SIGINT, SIGHUP and SIGPIPE) and "boottime" (CLOCK_BOOTTIME).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool Failing(std::string_view call) {
  const char* list = std::getenv("QUORVEL_FAIL_CALLS");
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == call) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int pipe2(int fds[2], int flags) {
  // Only the shutdown signals' pipe: Qt's own pipes, if any, are left alone.
  if (flags == (O_CLOEXEC | O_NONBLOCK) && Failing("pipe2")) {
    errno = EMFILE;
    return -1;
  }
  static const auto next = Next<int (*)(int*, int)>("pipe2");
  return next(fds, flags);
}

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old) {
  const bool ours = signal_number == SIGTERM || signal_number == SIGINT ||
                    signal_number == SIGHUP || signal_number == SIGPIPE;
  if (ours && action != nullptr && action->sa_handler != SIG_DFL && Failing("sigaction")) {
    errno = EINVAL;
    return -1;
  }
  static const auto next =
      Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction");
  return next(signal_number, action, old);
}

int clock_gettime(clockid_t clock, struct timespec* now) {
  if (clock == CLOCK_BOOTTIME && Failing("boottime")) {
    errno = EINVAL;
    return -1;
  }
  static const auto next = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
  return next(clock, now);
}

}  // extern "C"
