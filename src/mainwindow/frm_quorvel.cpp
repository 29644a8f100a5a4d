// frmQuorvel's handlers: start-up, the readout tick, the popup menu and its commands, the tray,
// minimising and the shutdown.
#include "mainwindow/frm_quorvel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "settings/settings.h"

namespace quorvel {

std::optional<float> StoredEdge(std::string_view text, std::string_view decimal_separator,
                                float max_edge_twips) {
  // Exactly "45000" has always meant "keep the designed place"; any other spelling is a number.
  if (text.empty() || text == "45000") return std::nullopt;
  const std::optional<float> twips = ParseNumberText(text, decimal_separator);
  if (!twips || std::fabs(*twips) > max_edge_twips) return std::nullopt;
  return twips;
}

namespace {

// Each readout label's text among the readout texts, in LabelId's order.
constexpr std::array<std::string ReadoutTexts::*, kLabelCount> kLabelTexts{
    &ReadoutTexts::outputd, &ReadoutTexts::days1,    &ReadoutTexts::outputh,
    &ReadoutTexts::hours1,  &ReadoutTexts::outputm,  &ReadoutTexts::minutes1,
    &ReadoutTexts::outputs, &ReadoutTexts::seconds1,
};

// What the backends build the labels and the icon with.
ReadoutTexts TextsBeforeTheFirstTick() {
  ReadoutTexts texts;
  for (const LabelSpec& spec : kReadoutLabels) {
    texts.*kLabelTexts[static_cast<std::size_t>(spec.id)] = spec.design_text;
  }
  texts.tip = kInitialTipText;
  return texts;
}

}  // namespace

FrmQuorvel::FrmQuorvel(const QuorvelParts& parts)
    : parts_(parts), shown_(TextsBeforeTheFirstTick()) {}

void FrmQuorvel::Start() {
  Form_Load();
  if (State() != WindowState::kMinimised) SetVisible(true);
}

WindowState FrmQuorvel::State() const {
  return visible_ ? parts_.window.State() : hidden_state_;
}

void FrmQuorvel::SetState(WindowState state) {
  // NOTE: a state change shows a hidden window (ShowWindow; Qt's xcb window maps itself when its
  // minimised state is cleared), so a hidden window's state is only noted.
  if (!visible_) {
    hidden_state_ = state;
    return;
  }
  parts_.window.SetState(state);
}

void FrmQuorvel::SetVisible(bool visible) {
  Window& window = parts_.window;
  if (!visible) {
    if (visible_) hidden_state_ = window.State();
    visible_ = false;
    window.SetVisible(false);
    return;
  }
  // Every handler that shows the window has set it normal first: a window comes back normal,
  // which is what the window shows it in. A window held as minimised is never shown (Start).
  // NOTE: an X11 window manager drops a window's states when it is withdrawn, so whether it has a
  // taskbar button is told again before every map.
  if (!visible_) window.SetTaskbarButton(taskbar_button_);
  visible_ = true;
  window.SetVisible(true);
  // Some window managers forget a window's topmost state while it is off the screen.
  if (topmost_) window.SetTopmost(true);
}

void FrmQuorvel::Form_Load() {
  if (ended_) return;
  SettingsStore& store = parts_.store;
  Window& window = parts_.window;
  const std::string top = store.ReadSetting(kAppName, kSectionWindowPos, kKeyTop);
  const std::string left = store.ReadSetting(kAppName, kSectionWindowPos, kKeyLeft);
  const std::string mini = store.ReadSetting(kAppName, kSectionWindowPos, kKeyMini);
  const std::string on_top = store.ReadSetting(kAppName, kSectionOptions, kKeyOnTopRead);

  if (IsYes(on_top)) {
    topmost_ = true;
    window.SetTopmost(true);
    parts_.mnualwaystop.SetChecked(true);
  }

  // Without a notification area a hidden window could never be brought back, so the window then
  // keeps a taskbar button and starts shown, until a tray appears.
  tray_present_ = parts_.tray.Available();
  if (!tray_present_) {
    window.SetTaskbarButton(true);
    taskbar_button_ = true;
    shown_for_want_of_tray_ = IsYes(mini);
  } else if (IsYes(mini)) {
    SetState(WindowState::kMinimised);
    SetVisible(false);
  }

  const std::string separator = parts_.locale.DecimalSeparator();
  const float farthest = window.MaxEdgeTwips();
  const std::optional<float> top_edge = StoredEdge(top, separator, farthest);
  const std::optional<float> left_edge = StoredEdge(left, separator, farthest);
  // Each edge on its own: one that is not stored stays at the designed place.
  if (top_edge || left_edge) window.Move(left_edge, top_edge);
}

void FrmQuorvel::Timer1_Timer() {
  if (ended_) return;
  RefreshReadout(parts_.clock, parts_.labels, parts_.tray, shown_, scratch_);
  FitDayNumber(shown_.outputd.size());
  if (shown_for_want_of_tray_ && !edges_when_shown_) {
    edges_when_shown_ = Edges{parts_.window.Top(), parts_.window.Left()};
  }
}

void FrmQuorvel::FitDayNumber(std::size_t digits) {
  const std::size_t fitted = std::clamp(digits, kDesignedDayDigits, kMostDayDigits);
  if (fitted == day_digits_) return;
  day_digits_ = fitted;
  parts_.surface.ApplyGeometry(ReadoutGeometryFor(fitted));
}

void FrmQuorvel::RightButtonRule(std::int16_t button) {
  if (ended_) return;
  if (button == kRightButton) {
    Used();
    OpenMenu(std::nullopt);
  }
}

void FrmQuorvel::OpenMenu(std::optional<MenuId> default_item) {
  PopupMenu& menu = parts_.mnuPopUp;
  // A second press while the menu is open leaves that menu as it is.
  if (menu.IsOpen()) return;
  if (default_item) {
    menu.Open(*default_item);
  } else {
    menu.Open();
  }
}

void FrmQuorvel::mnuminimize_Click() {
  if (ended_) return;
  // The tip the icon carries: what the last tick wrote to it, or its first text before that.
  parts_.clipboard.SetText(shown_.tip);
}

void FrmQuorvel::mnualwaystop_Click() {
  if (ended_) return;
  topmost_ = !topmost_;
  parts_.mnualwaystop.SetChecked(topmost_);
  parts_.window.SetTopmost(topmost_);
  parts_.store.WriteSetting(kAppName, kSectionOptions, kKeyOnTopWritten, YesNo(topmost_));
}

void FrmQuorvel::mnuabout_Click() {
  if (ended_) return;
  if (about_ && about_->IsOpen()) {
    about_->window().SetVisible(true);
    about_->window().Activate();
    return;
  }
  about_.reset();  // a box closed earlier is discarded here, outside its own handlers
  about_ = std::make_unique<FrmAbout>(parts_.screen, parts_.factory);
  about_->Form_Load();
  about_->window().SetVisible(true);
}

void FrmQuorvel::mnuQuit_Click() {
  ShutDown();
}

void FrmQuorvel::Form_Unload(std::int16_t& cancel) {
  cancel = 0;
  ShutDown();
}

void FrmQuorvel::Form_Resize() {
  if (ended_) return;
  Window& window = parts_.window;
  if (!visible_ || window.State() != WindowState::kMinimised) return;
  Used();
  // With no notification area to come back from, a minimised window stays on the taskbar.
  if (!tray_present_) return;
  if (taskbar_button_) {
    window.SetTaskbarButton(false);
    taskbar_button_ = false;
  }
  SetVisible(false);
}

void FrmQuorvel::TrayIcon1_RightClick() {
  if (ended_) return;
  Used();
  OpenMenu(MenuId::kQuit);
}

void FrmQuorvel::TrayIcon1_LeftDoubleClick() {
  if (ended_) return;
  Used();
  SetState(WindowState::kNormal);
  SetVisible(true);
}

void FrmQuorvel::StartedAgain() {
  if (ended_) return;
  TrayIcon1_LeftDoubleClick();
  parts_.window.Activate();
}

void FrmQuorvel::TrayIcon1_Activate(TrayActivation kind) {
  switch (kind) {
    case TrayActivation::kDoubleClick:
    case TrayActivation::kHostActivate:
      TrayIcon1_LeftDoubleClick();
      break;
    case TrayActivation::kClick:
      break;
  }
}

void FrmQuorvel::TrayIcon1_HostChanged() {
  if (ended_) return;
  const bool present = parts_.tray.Available();
  if (present == tray_present_) return;
  tray_present_ = present;
  if (present) {
    TrayAppeared();
  } else {
    TrayLost();
  }
}

void FrmQuorvel::TrayAppeared() {
  Window& window = parts_.window;
  if (shown_for_want_of_tray_ && edges_when_shown_ &&
      (window.Top() != edges_when_shown_->top || window.Left() != edges_when_shown_->left)) {
    Used();  // moved by the user: it stays where they put it
  }
  const bool hide = shown_for_want_of_tray_ || State() == WindowState::kMinimised;
  shown_for_want_of_tray_ = false;
  edges_when_shown_.reset();
  if (taskbar_button_) {
    window.SetTaskbarButton(false);
    taskbar_button_ = false;
  }
  // What a start with this tray would have done: the window hidden in it, minimised.
  if (hide) {
    SetVisible(false);
    SetState(WindowState::kMinimised);
  }
}

void FrmQuorvel::TrayLost() {
  Window& window = parts_.window;
  if (!taskbar_button_) {
    window.SetTaskbarButton(true);
    taskbar_button_ = true;
  }
  // A window hidden in the tray that went would have no way back: it is shown until a tray
  // comes again, and kept as hidden for the next start.
  if (!visible_) {
    shown_for_want_of_tray_ = true;
    edges_when_shown_.reset();
    SetState(WindowState::kNormal);
    SetVisible(true);
  }
}

void FrmQuorvel::ShutDown() {
  if (SaveAndWithdraw()) parts_.process.EndNow();
}

void FrmQuorvel::EndSession() {
  SaveAndWithdraw();
}

bool FrmQuorvel::SaveAndWithdraw() {
  if (ended_) return false;
  SaveSettings();
  ended_ = true;
  parts_.tray.SetIconVisible(false);
  return true;
}

void FrmQuorvel::SaveSettings() {
  if (ended_) return;
  SettingsStore& store = parts_.store;
  Window& window = parts_.window;
  // A window shown only for want of a tray counts as hidden: the user's choice is kept.
  if (visible_ && !shown_for_want_of_tray_) {
    store.WriteSetting(kAppName, kSectionWindowPos, kKeyMini, kNo);
    // Where the window system cannot tell where the window stands, the stored place is kept.
    if (window.PositionKnown()) {
      const std::string separator = parts_.locale.DecimalSeparator();
      store.WriteSetting(kAppName, kSectionWindowPos, kKeyTop,
                         FormatNumberText(window.Top(), separator));
      store.WriteSetting(kAppName, kSectionWindowPos, kKeyLeft,
                         FormatNumberText(window.Left(), separator));
    }
  } else {
    store.WriteSetting(kAppName, kSectionWindowPos, kKeyMini, kYes);
  }
}

}  // namespace quorvel
