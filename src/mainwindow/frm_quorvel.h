// frmQuorvel: the readout window with its labels, timer, tray icon and popup menu, and every
// handler the backends call when the user or the system acts on it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "about/frm_about.h"
#include "mainwindow/layout.h"
#include "platform/platform.h"
#include "readout/refresh.h"
#include "tray/tray_icon.h"

namespace quorvel {

// A stored edge text that was written by an earlier run, or nothing when it must be ignored
// (empty, exactly "45000", not a number text, or farther than `max_edge_twips` from the screen's
// corner, beyond what the window system can place).
std::optional<float> StoredEdge(std::string_view text, std::string_view decimal_separator,
                                float max_edge_twips);

// What the window's handlers work on; the backend owns every object named here.
struct QuorvelParts {
  Window& window;
  ReadoutLabels labels;
  MenuItem& mnualwaystop;
  PopupMenu& mnuPopUp;
  TrayIcon& tray;
  Clipboard& clipboard;
  Clock& clock;
  Screen& screen;
  SettingsStore& store;
  Locale& locale;
  Process& process;
  WindowFactory& factory;
  ReadoutSurface& surface;
};

// The mouse-down handlers' values: one bit a button, and one bit a key of Shift, Ctrl and Alt.
inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;
constexpr std::int16_t MakeShift(bool shift, bool control, bool alt) {
  return static_cast<std::int16_t>((shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0));
}

class FrmQuorvel {
 public:
  explicit FrmQuorvel(const QuorvelParts& parts);

  // The program's start: the load handler, then the window shown unless it starts in the tray.
  void Start();

  void Form_Load();
  void Timer1_Timer();

  // A mouse button pressed over the window's own surface or over one of the eight labels, with
  // the pointer's place in twips: each runs the right-button rule, and kLabelMouseDown says which
  // label each one belongs to.
  using Button = std::int16_t;
  using Shift = std::int16_t;
  void Form_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void outputd_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void days1_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void outputh_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void hours1_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void outputm_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void minutes1_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void outputs_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }
  void seconds1_MouseDown(Button button, Shift, float, float) { RightButtonRule(button); }

  // Copy To Clipboard: the tip line put on the clipboard as plain text.
  void mnuminimize_Click();
  void mnualwaystop_Click();
  void mnuabout_Click();
  void mnuQuit_Click();

  // The window's size or state changed: minimised with a tray to come back from, it is hidden.
  void Form_Resize();
  // The main window is being closed: the shutdown, as Exit runs it.
  void Form_Unload(std::int16_t& cancel);
  // Opens the popup menu from the icon, Exit in bold.
  void TrayIcon1_RightClick();
  // Brings the window back from the tray, normal and shown.
  void TrayIcon1_LeftDoubleClick();
  // The program was started again by this user on this desktop: the window comes back as the
  // tray's double-click brings it, and then to the front, above whatever covers it.
  void StartedAgain();
  // A host's activation of the icon, with its kind: the double-click, and a D-Bus host's Activate
  // (its only way back to the window), run TrayIcon1_LeftDoubleClick; a single click does nothing.
  void TrayIcon1_Activate(TrayActivation kind);
  // The notification area came or went (a panel started late, restarted or quit), or took the
  // icon or dropped it; the handler asks TrayIcon::Held() which it is. A tray that holds the icon
  // takes the window back at once; one that stops holding it gives it back after kTrayGraceMs.
  void TrayIcon1_HostChanged();

  // Writes what the shutdown writes (the window's hidden state and place) and goes on running:
  // the session asks for this before a log-off that the user may still cancel.
  void SaveSettings();
  // The session is ending and ends the process itself once the backend has answered: writes what
  // the shutdown writes and withdraws the icon, and from then on no handler does anything.
  void EndSession();

  // The window's state as the handlers know it: the window system's while the window is shown,
  // the one it was hidden in (or was set to while hidden) otherwise.
  WindowState State() const;
  bool Visible() const { return visible_; }

  // The open About box, or null.
  FrmAbout* About() { return about_ && about_->IsOpen() ? about_.get() : nullptr; }
  bool Ended() const { return ended_; }

 private:
  void RightButtonRule(std::int16_t button);
  // Opens mnuPopUp, with `default_item` in bold, unless it is open already.
  void OpenMenu(std::optional<MenuId> default_item);
  // Widens the readout when the day number has more digits than it was laid out for, and narrows
  // it back when it has fewer.
  void FitDayNumber(std::size_t digits);
  void ShutDown();
  // The shutdown's writes and the icon's withdrawal; false when the shutdown has already run.
  bool SaveAndWithdraw();
  // The window's state and visibility as the handlers set them; a hidden window's state is kept
  // here, since the window system keeps none for it, and is normal again once it is shown.
  void SetState(WindowState state);
  void SetVisible(bool visible);
  void TrayAppeared();
  void TrayLost();
  // At a tick while the tray does not hold the icon: past the grace, the tray counts as gone.
  void WaitForTrayHold();
  // The user has acted on a window that was shown only for want of a tray.
  void Used() { shown_for_want_of_tray_ = false; }

  struct Edges {
    float top;
    float left;
  };

  QuorvelParts parts_;
  std::unique_ptr<FrmAbout> about_;
  // What the labels and the icon show: their design texts and kInitialTipText until the first
  // tick, then what the last tick wrote. Its tip is the one Copy To Clipboard copies.
  ReadoutTexts shown_;
  ReadoutTexts scratch_;  // storage lent to each tick
  bool visible_ = false;
  WindowState hidden_state_ = WindowState::kNormal;  // while hidden
  bool topmost_ = false;
  bool taskbar_button_ = kQuorvelWindow.taskbar_button;
  bool tray_present_ = true;
  // Since when the tray, still counted as there, has not held the icon (or, from a start, not
  // taken it yet): the clock's count, or nothing while it holds it.
  std::optional<std::uint64_t> unheld_since_;
  // True while the window is shown only because no tray was there to hide it in, though a start
  // with a tray would have left it hidden, and the user has not touched it since.
  bool shown_for_want_of_tray_ = false;
  // Where that window stood at the first tick after it was shown, to tell whether it was moved.
  std::optional<Edges> edges_when_shown_;
  bool ended_ = false;
  std::size_t day_digits_ = kDesignedDayDigits;  // what the surface is laid out for
};

using MouseDownHandler = void (FrmQuorvel::*)(std::int16_t, std::int16_t, float, float);
using ClickHandler = void (FrmQuorvel::*)();

// The mouse-down handler of each readout label, in kReadoutLabels' order, for a backend to forward
// a press to.
struct LabelMouseDown {
  LabelId id;
  MouseDownHandler handler;
};
inline constexpr std::array<LabelMouseDown, kLabelCount> kLabelMouseDown{{
    {LabelId::kOutputd, &FrmQuorvel::outputd_MouseDown},
    {LabelId::kDays1, &FrmQuorvel::days1_MouseDown},
    {LabelId::kOutputh, &FrmQuorvel::outputh_MouseDown},
    {LabelId::kHours1, &FrmQuorvel::hours1_MouseDown},
    {LabelId::kOutputm, &FrmQuorvel::outputm_MouseDown},
    {LabelId::kMinutes1, &FrmQuorvel::minutes1_MouseDown},
    {LabelId::kOutputs, &FrmQuorvel::outputs_MouseDown},
    {LabelId::kSeconds1, &FrmQuorvel::seconds1_MouseDown},
}};

constexpr bool LabelHandlersFollowTheLayout() {
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    if (kLabelMouseDown[i].id != kReadoutLabels[i].id) return false;
  }
  return true;
}
static_assert(LabelHandlersFollowTheLayout(), "kLabelMouseDown must follow kReadoutLabels");

// The mouse-down handler of one readout label.
constexpr MouseDownHandler LabelMouseDownHandler(LabelId id) {
  for (const LabelMouseDown& entry : kLabelMouseDown) {
    if (entry.id == id) return entry.handler;
  }
  return &FrmQuorvel::Form_MouseDown;
}

// The click handler of each menu item; the separator has none.
constexpr ClickHandler MenuClickHandler(MenuId id) {
  switch (id) {
    case MenuId::kMinimize:
      return &FrmQuorvel::mnuminimize_Click;
    case MenuId::kAlwaysTop:
      return &FrmQuorvel::mnualwaystop_Click;
    case MenuId::kQuit:
      return &FrmQuorvel::mnuQuit_Click;
    case MenuId::kAbout:
      return &FrmQuorvel::mnuabout_Click;
    case MenuId::kSep1:
      break;
  }
  return nullptr;
}

}  // namespace quorvel
