// The operations through which Quorvel's handlers reach a window system, the clock, the clipboard,
// the settings store and the process. Backends implement them; the core only calls them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// A readout or About-box label: only its caption ever changes.
class Label {
 public:
  virtual ~Label() = default;
  virtual void SetCaption(std::string_view text) = 0;
};

enum class WindowState { kNormal, kMinimised };

// A top-level window. Edges and sizes are twips of the outer frame, from the screen's top-left.
// The window is a translation only: whether frmQuorvel is hidden, and in which state it comes back,
// is kept by its handlers, which call SetState on a shown window alone; the window does what it is
// told.
class Window {
 public:
  virtual ~Window() = default;
  // The state the window system shows the window in.
  virtual WindowState State() const = 0;
  virtual void SetState(WindowState state) = 0;
  // Shows the window, always in its normal state, or withdraws it from the screen.
  virtual void SetVisible(bool visible) = 0;
  virtual float Top() const = 0;
  virtual float Left() const = 0;
  // Moves the outer left and top edges, each one given; the size stays. Shown or not, the window
  // stands there next. An edge not given keeps its place: on a window never shown, where the
  // window's designed place puts it, whatever frame the window system gives it.
  virtual void Move(std::optional<float> left, std::optional<float> top) = 0;
  // False where the window system can neither report nor place a window (a bare Wayland session).
  virtual bool PositionKnown() const = 0;
  // The farthest from the screen's corner, in twips, that the window system can place an edge.
  virtual float MaxEdgeTwips() const = 0;
  virtual float OuterWidth() const = 0;
  virtual float OuterHeight() const = 0;
  // Sets or clears the topmost state only: never moves, sizes, shows or activates the window.
  virtual void SetTopmost(bool topmost) = 0;
  // Whether the window has a taskbar button of its own.
  virtual void SetTaskbarButton(bool shown) = 0;
  virtual void Activate() = 0;
  // Closes and destroys the native window; the object only answers harmlessly afterwards.
  virtual void Close() = 0;
};

struct ReadoutGeometry;

// frmQuorvel's own surface: its client area with Frame1 and the readout labels.
class ReadoutSurface {
 public:
  virtual ~ReadoutSurface() = default;
  // Sizes the client area and places Frame1 and the labels as `geometry` says, in twips; the
  // window's outer top-left corner stays where it is, shown, hidden or minimised.
  virtual void ApplyGeometry(const ReadoutGeometry& geometry) = 0;
};

// A menu item's check mark, which the handlers set: they keep what it stands for themselves.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual void SetChecked(bool checked) = 0;
};

enum class MenuId { kMinimize, kAlwaysTop, kQuit, kSep1, kAbout };

// The popup menu mnuPopUp. Open returns at once; the chosen item's handler runs later, by itself.
class PopupMenu {
 public:
  virtual ~PopupMenu() = default;
  // Opens at the pointer; with a default item, that item is shown in bold.
  virtual void Open() = 0;
  virtual void Open(MenuId default_item) = 0;
  // True from Open until the menu has closed.
  virtual bool IsOpen() const = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts plain text on the clipboard; when another program holds it, nothing is copied, and the
  // backend says so on stderr.
  virtual void SetText(std::string_view text) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the system started, time asleep included; never wraps.
  virtual std::uint64_t MillisecondsSinceStart() = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;
  // The whole primary display, panels and taskbar included.
  virtual float WidthTwips() const = 0;
  virtual float HeightTwips() const = 0;
};

// The per-user settings store: text values under application, section and key. Key names compare
// without regard to case. An absent entry, or one that cannot be read, reads as "".
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::string ReadSetting(std::string_view app, std::string_view section,
                                  std::string_view key) = 0;
  virtual void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view value) = 0;
};

// The user's number conventions, as far as the stored window edges need them.
class Locale {
 public:
  virtual ~Locale() = default;
  virtual std::string DecimalSeparator() const = 0;
};

class Process {
 public:
  virtual ~Process() = default;
  // Ends the program at once: no handler runs after this call returns.
  virtual void EndNow() = 0;
};

class FrmAbout;

// Creates the About box's native window from its layout table, forwarding its clicks to `events`.
class WindowFactory {
 public:
  virtual ~WindowFactory() = default;
  virtual std::unique_ptr<Window> CreateAboutWindow(FrmAbout& events) = 0;
};

}  // namespace quorvel
