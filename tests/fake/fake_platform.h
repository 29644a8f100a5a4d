// A recording fake of every platform interface: it keeps the state a real window system would
// (check marks, visibility, window state, edges, clipboard, stored entries) and logs each call in
// order, so a test can state the sequence that a user's action causes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mainwindow/frm_quorvel.h"
#include "platform/platform.h"
#include "tray/tray_icon.h"

namespace quorvel::fake {

using Log = std::vector<std::string>;

class FakeLabel : public Label {
 public:
  FakeLabel(Log& log, std::string name, std::string_view design_text)
      : log_(log), name_(std::move(name)), caption_(design_text) {}
  void SetCaption(std::string_view text) override;
  const std::string& caption() const { return caption_; }

 private:
  Log& log_;
  std::string name_;
  std::string caption_;
};

class FakeWindow : public Window {
 public:
  FakeWindow(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  WindowState State() const override { return state_; }
  void SetState(WindowState state) override;
  void SetVisible(bool visible) override;
  float Top() const override { return top_; }
  float Left() const override { return left_; }
  void Move(std::optional<float> left, std::optional<float> top) override;
  bool PositionKnown() const override { return position_known; }
  float MaxEdgeTwips() const override { return max_edge_twips; }
  float OuterWidth() const override { return outer_width; }
  float OuterHeight() const override { return outer_height; }
  void SetTopmost(bool topmost) override;
  void SetTaskbarButton(bool shown) override;
  void Activate() override;
  void Close() override;

  // What the window system shows; a test moves the window by one edge as the user would.
  bool Visible() const { return visible_; }
  void SetTop(float twips);
  void SetLeft(float twips);

  bool topmost() const { return topmost_; }
  bool closed() const { return closed_; }
  bool taskbar_button() const { return taskbar_button_; }

  // Set by a test before the code under test runs.
  bool position_known = true;
  float max_edge_twips = 32767.0f * 15.0f;  // X11's 16-bit coordinates at 96 dpi
  float outer_width = 4545;
  float outer_height = 900;
  // A real window system runs the resize handler as soon as the window is minimised.
  FrmQuorvel* resize_handler = nullptr;

 private:
  Log& log_;
  std::string name_;
  WindowState state_ = WindowState::kNormal;
  bool visible_ = false;
  float top_ = 1500;
  float left_ = 4035;
  bool topmost_ = false;
  bool taskbar_button_ = false;
  bool closed_ = false;
};

// frmQuorvel's surface: keeps the geometry last applied, the designed one at first.
class FakeSurface : public ReadoutSurface {
 public:
  explicit FakeSurface(Log& log) : log_(log) {}
  void ApplyGeometry(const ReadoutGeometry& geometry) override;
  const ReadoutGeometry& geometry() const { return geometry_; }

 private:
  Log& log_;
  ReadoutGeometry geometry_ = ReadoutGeometryFor(kDesignedDayDigits);
};

class FakeMenuItem : public MenuItem {
 public:
  FakeMenuItem(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) override;

 private:
  Log& log_;
  std::string name_;
  bool checked_ = false;
};

class FakePopupMenu : public PopupMenu {
 public:
  explicit FakePopupMenu(Log& log) : log_(log) {}
  void Open() override;
  void Open(MenuId default_item) override;
  bool IsOpen() const override { return open; }

  // The fake's menu is dismissed as soon as it opens; a test holds it open by setting this.
  bool open = false;

 private:
  Log& log_;
};

class FakeTrayIcon : public TrayIcon {
 public:
  explicit FakeTrayIcon(Log& log) : log_(log) {}
  const std::string& TipText() const { return tip_; }
  void SetTipText(std::string_view text) override;
  void SetIconVisible(bool visible) override;
  bool Available() const override { return available; }

  bool icon_visible() const { return icon_visible_; }
  bool available = true;

 private:
  Log& log_;
  std::string tip_{kInitialTipText};
  bool icon_visible_ = true;
};

class FakeClipboard : public Clipboard {
 public:
  explicit FakeClipboard(Log& log) : log_(log) {}
  void SetText(std::string_view text) override;
  const std::string& text() const { return text_; }

 private:
  Log& log_;
  std::string text_;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(Log& log) : log_(log) {}
  std::uint64_t MillisecondsSinceStart() override;
  std::uint64_t now = 0;

 private:
  Log& log_;
};

// A count that stays where a test puts it, read without a log entry: for backend tests that
// show the readout at a chosen running time.
class FixedClock : public Clock {
 public:
  std::uint64_t MillisecondsSinceStart() override { return now; }
  std::uint64_t now = 0;
};

// A count that moves a second on at every read, so each tick changes what the labels and the
// tip show (and days, hours and minutes roll over in a long run), without waiting a second.
class SteppingClock : public Clock {
 public:
  std::uint64_t MillisecondsSinceStart() override { return now_ += 1000; }

 private:
  std::uint64_t now_ = 86'000'000;  // a few minutes before the first whole day
};

class FakeScreen : public Screen {
 public:
  float WidthTwips() const override { return width; }
  float HeightTwips() const override { return height; }
  float width = 15360;  // 1024 x 768 pixels at 96 dpi
  float height = 11520;
};

// Entries keyed by application, section and key; key names compare without regard to case.
class FakeSettingsStore : public SettingsStore {
 public:
  explicit FakeSettingsStore(Log& log) : log_(log) {}
  std::string ReadSetting(std::string_view app, std::string_view section,
                          std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;

  // Seeds or inspects an entry without logging.
  void Seed(std::string_view section, std::string_view key, std::string_view value);
  std::string Peek(std::string_view section, std::string_view key) const;
  std::size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  static Key MakeKey(std::string_view app, std::string_view section, std::string_view key);
  Log& log_;
  std::map<Key, std::string> entries_;
};

class FakeLocale : public Locale {
 public:
  std::string DecimalSeparator() const override { return separator; }
  std::string separator = ".";
};

class FakeProcess : public Process {
 public:
  explicit FakeProcess(Log& log) : log_(log) {}
  void EndNow() override;
  int ends = 0;

 private:
  Log& log_;
};

class FakeWindowFactory : public WindowFactory {
 public:
  explicit FakeWindowFactory(Log& log) : log_(log) {}
  std::unique_ptr<Window> CreateAboutWindow(FrmAbout& events) override;

  int created = 0;
  FakeWindow* last = nullptr;  // the most recently created box's window
  FrmAbout* last_events = nullptr;
  float outer_width = 2595;
  float outer_height = 1950;

 private:
  Log& log_;
};

// Everything frmQuorvel needs, wired together, with one log for all of it.
struct FakePlatform {
  FakePlatform();
  QuorvelParts Parts();
  // Clears the log, so a test sees only what its own action caused.
  void ClearLog() { log.clear(); }

  Log log;
  FakeWindow window{log, "frmQuorvel"};
  std::vector<std::unique_ptr<FakeLabel>> labels;
  FakeMenuItem mnualwaystop{log, "mnualwaystop"};
  FakePopupMenu menu{log};
  FakeTrayIcon tray{log};
  FakeClipboard clipboard{log};
  FakeClock clock{log};
  FakeScreen screen;
  FakeSettingsStore store{log};
  FakeLocale locale;
  FakeProcess process{log};
  FakeWindowFactory factory{log};
  FakeSurface surface{log};

  FakeLabel& label(LabelId id) { return *labels[static_cast<std::size_t>(id)]; }
};

}  // namespace quorvel::fake
