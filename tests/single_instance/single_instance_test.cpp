// One copy per user and desktop: which starts share a desktop, and the hand-over between a
// running copy and a later start over the abstract socket, other users' programs left out.
#include "platform/qt/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quorvel::qt {
namespace {

using namespace std::chrono_literals;
using Outcome = SingleInstance::Outcome;

TEST(DesktopKey, NamesOneDesktopOneWayAndTwoDesktopsTwoWays) {
  struct Case {
    DesktopChoice choice;
    const char* key;
  };
  const Case cases[] = {
      // One X server however its display is spelled; the screen number is of no account.
      {{"xcb", ":5", "", ""}, "x11::5"},
      {{"", ":5.0", "", ""}, "x11::5"},
      {{"", "unix:5", "", ""}, "x11::5"},
      {{"", "unix:5.1", "", ""}, "x11::5"},
      {{"", "unix/:05", "", ""}, "x11::5"},
      {{"xcb", ":5", "wayland-0", "/run/user/1000"}, "x11::5"},
      // Other servers are other desktops.
      {{"", ":6", "", ""}, "x11::6"},
      {{"", "localhost:5", "", ""}, "x11:localhost:5"},
      {{"", "Box:10.0", "", ""}, "x11:box:10"},
      {{"", "odd", "", ""}, "x11:odd"},
      // Wayland: the compositor's socket, in the runtime folder unless a path is given.
      {{"", "", "wayland-1", "/run/user/1000"}, "wayland:/run/user/1000/wayland-1"},
      {{"wayland", ":5", "", "/run/user/1000/"}, "wayland:/run/user/1000/wayland-0"},
      {{"wayland;xcb", ":5", "wayland-0", "/tmp/rt"}, "wayland:/tmp/rt/wayland-0"},
      {{"wayland-egl", "", "/srv/compositor.sock", ""}, "wayland:/srv/compositor.sock"},
      // Through the compositor's own Xwayland: the compositor's desktop, as a native start.
      {{"xcb", ":5", "wayland-0", "/run/user/1000", true}, "wayland:/run/user/1000/wayland-0"},
      {{"xcb;wayland", ":5.0", "/srv/compositor.sock", "", true}, "wayland:/srv/compositor.sock"},
      {{"xcb", ":5", "", "", true}, "x11::5"},  // no Wayland display named after all
      // Nothing a user shares with other starts: no check at all.
      {{"", "", "", ""}, ""},
      {{"xcb", "", "wayland-0", "/run/user/1000"}, ""},
      {{"wayland", "", "wayland-0", ""}, ""},
      {{"offscreen", ":5", "", ""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choice.platform) + " | " + std::string(c.choice.display) + " | " +
                 std::string(c.choice.wayland_display) + " | " + std::string(c.choice.runtime_dir));
    EXPECT_EQ(DesktopKey(c.choice), c.key);
  }
}

TEST(DesktopKey, TheCommandLineNamesThePlatformAndTheDisplayOverTheEnvironment) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("DISPLAY", ":5", 1);
  const char* plain[] = {"quorvel", "--ignored"};
  EXPECT_EQ(DesktopKeyOfThisStart(2, plain), "x11::5");
  const char* display[] = {"quorvel", "-display", ":7.0"};
  EXPECT_EQ(DesktopKeyOfThisStart(3, display), "x11::7");
  const char* platform[] = {"quorvel", "-platform", "offscreen"};
  EXPECT_EQ(DesktopKeyOfThisStart(3, platform), "");
}

TEST(InstanceName, FitsTheAbstractNamespaceWhateverTheKey) {
  EXPECT_EQ(InstanceName(1000, "x11::5"), "quorvel-1000-x11::5");
  const std::string long_a = "wayland:/" + std::string(200, 'a');
  const std::string long_b = "wayland:/" + std::string(200, 'b');
  const std::string name = InstanceName(1000, long_a);
  EXPECT_LE(name.size(), sizeof(sockaddr_un::sun_path) - 1);
  EXPECT_EQ(name, InstanceName(1000, long_a));
  EXPECT_NE(name, InstanceName(1000, long_b));
  EXPECT_NE(name, InstanceName(1001, long_a));
}

// A desktop key of this test's own, so that no other run's copy answers.
std::string OwnKey(const char* what) {
  return std::string("test:") + what + ":" + std::to_string(::getpid());
}

// Runs the event loop until `done` is ready, 10 s at most.
template <typename T>
T RunUntil(std::future<T>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (done.wait_for(0ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return done.get();
}

class HandOver : public testing::Test {
 protected:
  int argc_ = 1;
  char name_[8] = "quorvel";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};

  // The running copy for `key`, which counts in shown_ the starts it shows its window for. Made
  // and then moved, as a start's copy may be before it serves.
  SingleInstance RunningCopy(const std::string& key) {
    SingleInstance copy = SingleInstance::Claim(key, 2s);
    EXPECT_EQ(copy.outcome(), Outcome::kFirst);
    copy.Serve([this] {
      ++shown_;
      return true;
    });
    SingleInstance moved(std::move(copy));
    return moved;
  }
  int shown_ = 0;
};

TEST_F(HandOver, ALaterStartIsAnsweredByTheRunningCopyAndAKilledCopyHoldsNothing) {
  const std::string key = OwnKey("hand-over");
  const SingleInstance first = RunningCopy(key);
  std::future<Outcome> second =
      std::async(std::launch::async, [&key] { return SingleInstance::Claim(key, 2s).outcome(); });
  EXPECT_EQ(RunUntil(second), Outcome::kShown);
  EXPECT_EQ(shown_, 1);

  // A copy killed with -9 takes its name along: the next start is the first at once.
  const std::string killed_key = OwnKey("killed");
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  const pid_t killed = ::fork();
  if (killed == 0) {
    const auto holder = SingleInstance::Claim(killed_key, 2s);
    const char byte = holder.outcome() == Outcome::kFirst ? 1 : 0;
    [[maybe_unused]] const ssize_t written = ::write(held[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the child did not hold the name";
  EXPECT_EQ(SingleInstance::Claim(killed_key, 200ms).outcome(), Outcome::kNoAnswer);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(SingleInstance::Claim(killed_key, 2s).outcome(), Outcome::kFirst);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);  // far below the patience
}

TEST_F(HandOver, ACopyThatDoesNotAnswerEndsTheLaterStartInTime) {
  const std::string key = OwnKey("silent");
  auto first = SingleInstance::Claim(key, 2s);  // never served: as if stopped
  ASSERT_EQ(first.outcome(), Outcome::kFirst);
  testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(SingleInstance::Claim(key, 500ms).outcome(), Outcome::kNoAnswer);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quorvel: a copy already running on this desktop did not answer within 0.5 s\n");
  EXPECT_GE(waited, 450ms);
  EXPECT_LT(waited, 1500ms);
}

TEST_F(HandOver, AStartFindingTheCopyEndingRunsOnceTheCopyIsGone) {
  const std::string key = OwnKey("ending");
  auto first = std::make_unique<SingleInstance>(SingleInstance::Claim(key, 2s));
  ASSERT_EQ(first->outcome(), Outcome::kFirst);
  bool asked = false;
  first->Serve([&asked] {
    asked = true;
    return false;  // the shutdown has run: nothing is shown
  });
  std::future<Outcome> second =
      std::async(std::launch::async, [&key] { return SingleInstance::Claim(key, 2s).outcome(); });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!asked && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  ASSERT_TRUE(asked);
  first.reset();  // the process ends
  EXPECT_EQ(second.get(), Outcome::kFirst);
}

// Runs `body` as the user "nobody" in a child process; its exit status.
int AsAnotherUser(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

sockaddr_un Abstract(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

TEST_F(HandOver, AnotherUsersProgramIsNeitherAskedNorAnswered) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  // Another user holds this user's name, in each way a squatter may: the start runs alone, soon,
  // and says so in one line.
  enum class Squat { kListens, kBindsOnly, kQueueFull };
  const struct {
    Squat squat;
    const char* what;
    const char* said;
  } kSquatters[] = {
      {Squat::kListens, "listens and never answers",
       "quorvel: another user holds this desktop's copy name; starting alone\n"},
      {Squat::kBindsOnly, "binds the name and never listens",
       "quorvel: this desktop's copy name is held by another user or by a program that takes no "
       "starts; starting alone\n"},
      {Squat::kQueueFull, "listens and never accepts, its queue full",
       "quorvel: this desktop's copy name is held by another user or by a program that takes no "
       "starts; starting alone\n"},
  };
  for (const auto& squatter_case : kSquatters) {
    SCOPED_TRACE(squatter_case.what);
    const std::string squatted = OwnKey("squatted");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
      socklen_t length = 0;
      const sockaddr_un address = Abstract(InstanceName(0, squatted), length);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) ::_exit(101);
      if (squatter_case.squat != Squat::kBindsOnly &&
          ::listen(fd, squatter_case.squat == Squat::kQueueFull ? 0 : 4) != 0)
        ::_exit(102);
      // The squatter fills its own queue.
      while (squatter_case.squat == Squat::kQueueFull) {
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(filler, reinterpret_cast<const sockaddr*>(&address), length) != 0) break;
      }
      char byte = 1;
      [[maybe_unused]] ssize_t io = ::write(ready[1], &byte, 1);
      io = ::read(release[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(SingleInstance::Claim(squatted, 500ms).outcome(), Outcome::kUnguarded);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), squatter_case.said);
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    ::waitpid(squatter, nullptr, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  }

  // Another user's program that connects to this user's copy shows nothing and hears nothing.
  const std::string key = OwnKey("asked");
  const SingleInstance first = RunningCopy(key);
  std::future<int> asked = std::async(std::launch::async, [&key] {
    return AsAnotherUser([&key] {
      socklen_t length = 0;
      const sockaddr_un address = Abstract(InstanceName(0, key), length);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) return 2;
      char answer = 0;
      return ::read(fd, &answer, 1) == 0 ? 0 : 3;  // closed without an answer
    });
  });
  EXPECT_EQ(RunUntil(asked), 0);
  EXPECT_EQ(shown_, 0);
}

}  // namespace
}  // namespace quorvel::qt
