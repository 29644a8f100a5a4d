// frmQuorvel: the readout window with its labels, timer, tray icon and popup menu, and every
// handler the backends call when the user or the system acts on it.
#pragma once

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

// The largest distance from the screen's corner, in twips, that a stored edge may ask for:
// a 16-bit pixel coordinate, the most X11 can carry, at 96 dpi.
inline constexpr float kMaxEdgeTwips = 32767.0f * 15.0f;

// A stored edge text that was written by an earlier run, or nothing when it must be ignored
// (empty, exactly "45000", not a number text, or beyond what a window coordinate can hold).
std::optional<float> StoredEdge(std::string_view text, std::string_view decimal_separator);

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

// The mouse button value of the right button in the mouse-down handlers.
inline constexpr std::int16_t kRightButton = 2;

class FrmQuorvel {
 public:
  explicit FrmQuorvel(const QuorvelParts& parts);

  // The program's start: the load handler, then the window shown unless it starts in the tray.
  void Start();

  void Form_Load();
  void Timer1_Timer();

  void Form_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void outputd_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void days1_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void outputh_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void hours1_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void outputm_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void minutes1_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void outputs_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void seconds1_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);

  void mnuminimize_Click();
  void mnualwaystop_Click();
  void mnuabout_Click();
  void mnuQuit_Click();

  void Form_Resize();
  void Form_Unload(std::int16_t& cancel);
  void TrayIcon1_RightClick();
  void TrayIcon1_LeftDoubleClick();
  // The notification area came or went (a panel started late, restarted or quit); the handler
  // asks TrayIcon::Available() which it is.
  void TrayIcon1_HostChanged();

  // Writes what the shutdown writes (the window's hidden state and place) and goes on running:
  // the session asks for this before a log-off that the user may still cancel.
  void SaveSettings();

  // The open About box, or null.
  FrmAbout* About() { return about_ && about_->IsOpen() ? about_.get() : nullptr; }
  bool Ended() const { return ended_; }

 private:
  void RightButtonRule(std::int16_t button);
  // Widens the readout when the day number has more digits than it was laid out for, and narrows
  // it back when it has fewer.
  void FitDayNumber(std::size_t digits);
  void ShutDown();
  void TrayAppeared();
  void TrayLost();
  // The user has acted on a window that was shown only for want of a tray.
  void Used() { shown_for_want_of_tray_ = false; }

  struct Edges {
    float top;
    float left;
  };

  QuorvelParts parts_;
  std::unique_ptr<FrmAbout> about_;
  ReadoutTexts scratch_;  // storage lent to each tick; nothing in it is read by the next
  bool taskbar_button_ = false;
  bool tray_present_ = true;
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

// The mouse-down handler of each readout label, for a backend to forward a press to.
constexpr MouseDownHandler LabelMouseDownHandler(LabelId id) {
  switch (id) {
    case LabelId::kOutputd:
      return &FrmQuorvel::outputd_MouseDown;
    case LabelId::kDays1:
      return &FrmQuorvel::days1_MouseDown;
    case LabelId::kOutputh:
      return &FrmQuorvel::outputh_MouseDown;
    case LabelId::kHours1:
      return &FrmQuorvel::hours1_MouseDown;
    case LabelId::kOutputm:
      return &FrmQuorvel::outputm_MouseDown;
    case LabelId::kMinutes1:
      return &FrmQuorvel::minutes1_MouseDown;
    case LabelId::kOutputs:
      return &FrmQuorvel::outputs_MouseDown;
    case LabelId::kSeconds1:
      break;
  }
  return &FrmQuorvel::seconds1_MouseDown;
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
