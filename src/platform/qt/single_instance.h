// One Quorvel per user and desktop on Linux: the first start holds a name of its own in the
// abstract socket namespace; a later start asks that copy to show its window, and ends.
#pragma once

#include <QSocketNotifier>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::qt {

// How a start will meet its desktop, from its environment and command line.
struct DesktopChoice {
  std::string_view platform;         // Qt's platform: QT_QPA_PLATFORM or -platform
  std::string_view display;          // the X display: DISPLAY or -display
  std::string_view wayland_display;  // WAYLAND_DISPLAY
  std::string_view runtime_dir;      // XDG_RUNTIME_DIR
  // The X display is the Wayland compositor's own Xwayland (or has no server, so the start goes
  // to the compositor): one desktop either way.
  bool x_of_wayland = false;
};

// The desktop a start will open, one text for each way of naming it: "x11:HOST:N" for an X
// display (":5", ":5.0" and "unix:5" are one), "wayland:PATH" for a Wayland compositor's socket,
// also for the X display of that compositor's Xwayland. Empty where the start opens no desktop a
// user shares with other starts (no display at all, or a platform of Qt's other than X11 and
// Wayland).
std::string DesktopKey(const DesktopChoice& choice);
// The same from this process's environment and `argv`.
std::string DesktopKeyOfThisStart(int argc, const char* const* argv);

// The name, in the abstract socket namespace, that one user's copy on `desktop` holds.
std::string InstanceName(unsigned uid, std::string_view desktop);

class SingleInstance {
 public:
  enum class Outcome {
    kFirst,      // no other copy: this one runs, and answers the starts after it
    kShown,      // the copy running on this desktop showed its window: this start is done
    kNoAnswer,   // that copy did not answer in time: this start ends with a line on stderr
    kUnguarded,  // the name cannot be held or asked (said on stderr): this one runs alone
  };

  // Holds the name for `desktop` or asks its holder to show its window, waiting `patience` at
  // most. Call before any display is opened: a start that hands over opens none. An empty
  // `desktop` holds nothing and runs.
  static SingleInstance Claim(std::string_view desktop, std::chrono::milliseconds patience);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  Outcome outcome() const { return outcome_; }

  // Answers each later start from the event loop by calling `show`, which gives false once the
  // program is ending and shows nothing. Needs the QApplication; does nothing unless kFirst.
  void Serve(std::function<bool()> show);

 private:
  SingleInstance(Outcome outcome, int listener) : outcome_(outcome), listener_(listener) {}
  void AnswerOnActivation();
  void AnswerWaitingStarts();

  Outcome outcome_;
  int listener_ = -1;
  std::function<bool()> show_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quorvel::qt
