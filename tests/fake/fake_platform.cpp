// The recording fake's bookkeeping: state kept, every call logged.
#include "fake/fake_platform.h"

#include "settings/settings.h"

namespace quorvel::fake {

namespace {

// Stands in for the windows, menu, tray, clipboard, clock and settings store with objects that
// hold their last values in memory and append a line of text to a log as the program calls them.
// The labels built by the platform share its log, and an About window writes to the log of the
// factory that made it, so a test can check the order of calls across objects. Some changes of
// state are silent, and the test's own access to the store leaves no line. The platform hands its
// pieces to the program as one bundle.
std::string Bool(bool value) {
  return value ? "true" : "false";
}
std::string Number(float value) {
  // Always a point as the decimal mark, whatever the locale, so that expected log lines stay the
  // same.
  return FormatNumberText(value, ".");
}
std::string StateName(WindowState state) {
  return state == WindowState::kMinimised ? "minimised" : "normal";
}

// Only the bytes A to Z change: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'. Other bytes, UTF-8
// sequences among them, pass through.
std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

void FakeLabel::SetCaption(std::string_view text) {
  caption_ = text;
  log_.push_back(name_ + ".Caption=" + caption_);
}

void FakeWindow::SetState(WindowState state) {
  state_ = state;
  log_.push_back(name_ + ".WindowState=" + StateName(state));
  // Called last, so the handler finds the new state in place and whatever it logs follows the
  // WindowState line. It runs even when the state did not change.
  if (resize_handler != nullptr) resize_handler->Form_Resize();
}

void FakeWindow::SetVisible(bool visible) {
  visible_ = visible;
  // Silent: neither a WindowState line nor a call of the resize handler. Hiding a minimised,
  // topmost window and showing it again leaves it normal and not topmost.
  if (visible) state_ = WindowState::kNormal;  // a window is shown in its normal state
  if (!visible) topmost_ = false;  // as a window manager may forget it for a withdrawn window
  log_.push_back(name_ + ".Visible=" + Bool(visible));
}

void FakeWindow::SetTop(float twips) {
  top_ = twips;
  log_.push_back(name_ + ".Top=" + Number(twips));
}

void FakeWindow::SetLeft(float twips) {
  left_ = twips;
  log_.push_back(name_ + ".Left=" + Number(twips));
}

void FakeWindow::Move(std::optional<float> left, std::optional<float> top) {
  if (left) left_ = *left;
  if (top) top_ = *top;
  // An edge not given shows as "-": it keeps its place, which only a real window system knows.
  log_.push_back(name_ + ".Move " + (left ? Number(*left) : "-") + "," +
                 (top ? Number(*top) : "-"));
}

void FakeWindow::SetTopmost(bool topmost) {
  topmost_ = topmost;
  log_.push_back(std::string("SetWindowPos ") + name_ +
                 (topmost ? " HWND_TOPMOST" : " HWND_NOTOPMOST"));
}

void FakeWindow::SetTaskbarButton(bool shown) {
  taskbar_button_ = shown;
  log_.push_back(name_ + ".TaskbarButton=" + Bool(shown));
}

void FakeWindow::Activate() {
  log_.push_back(name_ + ".Activate");
}

void FakeWindow::Close() {
  closed_ = true;
  // Unlike SetVisible(false), this logs no Visible line and leaves the topmost flag as it was.
  visible_ = false;
  log_.push_back(name_ + ".Close");
}

void FakeMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  log_.push_back(name_ + ".Checked=" + Bool(checked));
}

void FakePopupMenu::Open() {
  log_.push_back("mnuPopUp.Open");
}

void FakePopupMenu::Open(MenuId default_item) {
  // The enum's value is the index, so MenuId and kPopUpItems must keep the same order.
  const auto index = static_cast<std::size_t>(default_item);
  log_.push_back("mnuPopUp.Open default=" + std::string(kPopUpItems[index].name));
}

void FakeTrayIcon::SetTipText(std::string_view text) {
  tip_ = text;
  log_.push_back("TrayIcon1.TipText=" + tip_);
}

void FakeTrayIcon::SetIconVisible(bool visible) {
  icon_visible_ = visible;
  log_.push_back("TrayIcon1.IconVisible=" + Bool(visible));
}

void FakeClipboard::SetText(std::string_view text) {
  text_ = text;
  log_.push_back("Clipboard=" + text_);
}

std::uint64_t FakeClock::MillisecondsSinceStart() {
  log_.push_back("Clock.Read");
  // Reading does not advance the time: two reads give the same value unless the test changes it
  // between them.
  return now;
}

FakeSettingsStore::Key FakeSettingsStore::MakeKey(std::string_view app, std::string_view section,
                                                  std::string_view key) {
  // Only the key ignores case: "Left" and "LEFT" are one entry, while sections that differ in case
  // stay apart.
  return {std::string(app), std::string(section), FoldAscii(key)};
}

std::string FakeSettingsStore::ReadSetting(std::string_view app, std::string_view section,
                                           std::string_view key) {
  log_.push_back("ReadSetting " + std::string(app) + "/" + std::string(section) + "/" +
                 std::string(key));
  const auto found = entries_.find(MakeKey(app, section, key));
  // A missing entry and one stored as empty text read alike.
  return found == entries_.end() ? std::string() : found->second;
}

void FakeSettingsStore::WriteSetting(std::string_view app, std::string_view section,
                                     std::string_view key, std::string_view value) {
  log_.push_back("WriteSetting " + std::string(app) + "/" + std::string(section) + "/" +
                 std::string(key) + "=" + std::string(value));
  entries_[MakeKey(app, section, key)] = value;
}

void FakeSettingsStore::Seed(std::string_view section, std::string_view key,
                             std::string_view value) {
  // Not logged, so that the log holds just the program's own reads and writes.
  entries_[MakeKey(kAppName, section, key)] = value;
}

std::string FakeSettingsStore::Peek(std::string_view section, std::string_view key) const {
  const auto found = entries_.find(MakeKey(kAppName, section, key));
  return found == entries_.end() ? std::string() : found->second;
}

void FakeProcess::EndNow() {
  // Returns to the caller, so code after the call still runs in a test; the count shows how often
  // an end was asked for.
  ++ends;
  log_.push_back("Process.End");
}

std::unique_ptr<Window> FakeWindowFactory::CreateAboutWindow(FrmAbout& events) {
  ++created;
  log_.push_back("frmAbout.Create");
  auto window = std::make_unique<FakeWindow>(log_, "frmAbout");
  window->outer_width = outer_width;
  window->outer_height = outer_height;
  // A borrowed pointer: the caller owns the window, and this dangles once the caller destroys it.
  last = window.get();
  last_events = &events;
  return window;
}

void FakeSurface::ApplyGeometry(const ReadoutGeometry& geometry) {
  geometry_ = geometry;
  log_.push_back("frmQuorvel.ApplyGeometry(client width " + std::to_string(geometry.client_width) +
                 ")");
}

FakePlatform::FakePlatform() {
  for (const LabelSpec& spec : kReadoutLabels) {
    labels.push_back(std::make_unique<FakeLabel>(log, std::string(spec.name), spec.design_text));
  }
}

QuorvelParts FakePlatform::Parts() {
  // Designated initialisers must follow the declaration order of QuorvelParts. The labels go by
  // position, number before word, from days down to seconds.
  return QuorvelParts{
      .window = window,
      .labels = {label(LabelId::kOutputd), label(LabelId::kDays1), label(LabelId::kOutputh),
                 label(LabelId::kHours1), label(LabelId::kOutputm), label(LabelId::kMinutes1),
                 label(LabelId::kOutputs), label(LabelId::kSeconds1)},
      .mnualwaystop = mnualwaystop,
      .mnuPopUp = menu,
      .tray = tray,
      .clipboard = clipboard,
      .clock = clock,
      .screen = screen,
      .store = store,
      .locale = locale,
      .process = process,
      .factory = factory,
      .surface = surface,
  };
}

}  // namespace quorvel::fake
