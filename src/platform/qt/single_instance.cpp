// The abstract socket that makes a second start show the running copy's window. The kernel drops
// the name with the copy's last descriptor, so a copy killed with -9 or by a crash leaves nothing
// behind, and the running copy only waits on the socket: it costs nothing between starts.
#include "platform/qt/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QObject>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/qt/session_probe.h"

namespace quorvel::qt {
namespace {

using Clock = std::chrono::steady_clock;

// The one byte a running copy answers with once its window is shown.
constexpr char kShownAnswer = 'y';
// Starts that may wait at once for a copy that is still starting up itself: enough that only a
// holder that never accepts fills the queue.
constexpr int kBacklog = 128;
// How long a name whose holder refuses to connect is taken for a copy between its bind and its
// listen, or one that has just gone, before it is taken for a squatter's.
constexpr auto kRefusalPatience = std::chrono::milliseconds(200);

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "[PROTOCOL/]HOST:NUMBER[.SCREEN]" as one X server: the screen and a local host left out.
std::string X11Key(std::string_view display) {
  std::string_view rest = display;
  std::string_view protocol;
  const std::size_t slash = rest.find('/');
  const std::size_t colon = rest.rfind(':');
  if (slash != std::string_view::npos && slash != 0 && colon != std::string_view::npos &&
      slash < colon) {
    protocol = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
  }
  const std::size_t last_colon = rest.rfind(':');
  if (last_colon == std::string_view::npos) return "x11:" + std::string(display);
  std::string host(rest.substr(0, last_colon));
  std::string_view number = rest.substr(last_colon + 1);
  number = number.substr(0, number.find('.'));
  if (!AllDigits(number)) return "x11:" + std::string(display);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (host == "unix" || (host.empty() && protocol == "unix")) host.clear();
  number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
  return "x11:" + host + ":" + std::string(number);
}

// The compositor's socket: WAYLAND_DISPLAY is a path, or a name in the runtime folder.
std::string WaylandKey(std::string_view wayland_display, std::string_view runtime_dir) {
  const std::string path = WaylandSocketPath(wayland_display, runtime_dir);
  return path.empty() ? std::string() : "wayland:" + path;  // empty: nothing to connect to
}

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

struct Address {
  sockaddr_un un{};
  socklen_t length = 0;
};

Address AbstractAddress(const std::string& name) {
  Address address;
  address.un.sun_family = AF_UNIX;
  // A leading NUL puts the name in the abstract namespace: no file, nothing left to go stale.
  std::memcpy(address.un.sun_path + 1, name.data(), name.size());
  address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

enum class Asked {
  kShown,      // the copy showed its window
  kGone,       // the copy closed without an answer: it is ending
  kNoAnswer,   // the copy took the start and said nothing in time
  kOtherUser,  // the name is another user's
  kRefused,    // nothing listens on the name
  kNotTaken,   // the holder's queue stayed full: it never takes a start
};

std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

// Asks the copy that holds `address` to show its window, by `deadline` at the latest.
Asked AskHolder(const Address& address, Clock::time_point deadline) {
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Asked::kNoAnswer;
  const auto patience = Remaining(deadline);
  if (patience.count() == 0) return Asked::kNoAnswer;
  // A copy that has stopped taking starts leaves its queue full, and connect() would wait for
  // it; it waits no longer than the time that is left.
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(patience.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>(patience.count() % 1000 * 1000);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.un), address.length) != 0) {
    if (errno == EAGAIN || errno == EINPROGRESS || errno == ETIMEDOUT) return Asked::kNotTaken;
    // Refused: the name's holder is not listening yet, or has just gone, or never listens.
    return Asked::kRefused;
  }
  // Anyone may bind a name in the abstract namespace: only a copy of this user's is asked.
  if (!PeerIsThisUser(fd.get())) return Asked::kOtherUser;
  pollfd wait{fd.get(), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&wait, 1, static_cast<int>(Remaining(deadline).count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return Asked::kNoAnswer;
  char answer = 0;
  const ssize_t got = ::recv(fd.get(), &answer, 1, 0);
  if (got == 1 && answer == kShownAnswer) return Asked::kShown;
  return Asked::kGone;  // closed without an answer: that copy is ending
}

void Pause(std::chrono::milliseconds pause) {
  timespec wait{};
  wait.tv_nsec = static_cast<long>(pause.count()) * 1'000'000L;
  ::nanosleep(&wait, nullptr);
}

}  // namespace

std::string DesktopKey(const DesktopChoice& choice) {
  std::string_view platform = choice.platform;
  platform = platform.substr(0, platform.find(';'));  // the first of Qt's fallbacks is tried first
  platform = platform.substr(0, platform.find(':'));  // its options
  if (platform.empty()) {
    // Qt's own choice: X11 where a display is named (the program prefers it), else Wayland.
    if (!choice.display.empty())
      platform = "xcb";
    else if (!choice.wayland_display.empty())
      platform = "wayland";
  }
  if (platform == "xcb") {
    if (choice.display.empty()) return {};
    // A copy on the compositor and one through its Xwayland share the desktop.
    if (choice.x_of_wayland && !choice.wayland_display.empty()) {
      if (std::string key = WaylandKey(choice.wayland_display, choice.runtime_dir); !key.empty())
        return key;
    }
    return X11Key(choice.display);
  }
  if (platform.substr(0, 7) == "wayland") {
    return WaylandKey(choice.wayland_display, choice.runtime_dir);
  }
  return {};
}

std::string DesktopKeyOfThisStart(int argc, const char* const* argv) {
  DesktopChoice choice{Env("QT_QPA_PLATFORM"), Env("DISPLAY"), Env("WAYLAND_DISPLAY"),
                       Env("XDG_RUNTIME_DIR")};
  // Qt takes these two from the command line over the environment.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "-platform" || arg == "--platform") choice.platform = argv[i + 1];
    if (arg == "-display" || arg == "--display") choice.display = argv[i + 1];
  }
  choice.x_of_wayland =
      XDisplayOfCompositor(choice.display, choice.wayland_display, choice.runtime_dir);
  return DesktopKey(choice);
}

std::string InstanceName(unsigned uid, std::string_view desktop) {
  std::string name = "quorvel-" + std::to_string(uid) + "-";
  constexpr std::size_t kLongest = sizeof(sockaddr_un::sun_path) - 1;  // after the leading NUL
  if (name.size() + desktop.size() <= kLongest) return name.append(desktop);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(desktop)));
  return name.append(hash);
}

SingleInstance SingleInstance::Claim(std::string_view desktop, std::chrono::milliseconds patience) {
  if (desktop.empty()) return {Outcome::kFirst, -1};
  const Address address = AbstractAddress(InstanceName(::getuid(), desktop));
  const auto deadline = Clock::now() + patience;
  const auto refusal_deadline =
      Clock::now() + std::min<Clock::duration>(kRefusalPatience, patience);
  auto unguarded = [](const char* what) {
    std::fprintf(stderr, "quorvel: cannot tell whether another copy runs (%s: %s); starting\n",
                 what, std::strerror(errno));
    return SingleInstance(Outcome::kUnguarded, -1);
  };
  for (;;) {
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0) return unguarded("socket");
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address.un), address.length) ==
        0) {
      if (::listen(listener.get(), kBacklog) != 0) return unguarded("listen");
      return {Outcome::kFirst, listener.release()};
    }
    if (errno != EADDRINUSE) return unguarded("bind");
    switch (AskHolder(address, deadline)) {
      case Asked::kShown:
        return {Outcome::kShown, -1};
      case Asked::kOtherUser:
        std::fprintf(stderr,
                     "quorvel: another user holds this desktop's copy name; starting alone\n");
        return {Outcome::kUnguarded, -1};
      case Asked::kRefused:
        if (Clock::now() < refusal_deadline) {
          Pause(std::chrono::milliseconds(10));
          continue;  // a copy about to listen, or a name about to be free
        }
        [[fallthrough]];
      case Asked::kNotTaken:
        // Our own copy listens as soon as it has the name and takes every start; a name that
        // refuses or never takes one is held by someone else, who must not keep us from starting.
        std::fprintf(stderr,
                     "quorvel: this desktop's copy name is held by another user or by a program"
                     " that takes no starts; starting alone\n");
        return {Outcome::kUnguarded, -1};
      case Asked::kNoAnswer:
        break;
      case Asked::kGone:
        if (Remaining(deadline).count() > 0) {
          Pause(std::chrono::milliseconds(10));
          continue;  // the name is free again, or its new holder is about to listen
        }
        break;
    }
    std::fprintf(stderr,
                 "quorvel: a copy already running on this desktop did not answer within"
                 " %g s\n",
                 static_cast<double>(patience.count()) / 1000.0);
    return {Outcome::kNoAnswer, -1};
  }
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : outcome_(other.outcome_),
      listener_(std::exchange(other.listener_, -1)),
      show_(std::move(other.show_)),
      notifier_(std::move(other.notifier_)) {
  if (notifier_) {
    // The notifier's call went to the object moved from.
    QObject::disconnect(notifier_.get(), nullptr, nullptr, nullptr);
    AnswerOnActivation();
  }
}

SingleInstance::~SingleInstance() {
  notifier_.reset();
  if (listener_ >= 0) ::close(listener_);
}

void SingleInstance::Serve(std::function<bool()> show) {
  if (listener_ < 0) return;
  show_ = std::move(show);
  notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
  AnswerOnActivation();
}

void SingleInstance::AnswerOnActivation() {
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { AnswerWaitingStarts(); });
}

void SingleInstance::AnswerWaitingStarts() {
  for (;;) {
    const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (accepted < 0) {
      if (errno == EINTR) continue;
      return;  // none left
    }
    Descriptor start(accepted);
    // Another user's program gets no answer and changes nothing here.
    if (PeerIsThisUser(start.get()) && show_ && show_()) {
      ::send(start.get(), &kShownAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
}

}  // namespace quorvel::qt
