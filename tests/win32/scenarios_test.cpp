// The scenarios both backends share, on the Windows backend's real windows under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "scenarios/backend_scenarios.h"
#include "win32/win32_test_support.h"

namespace quorvel {
namespace {

using namespace win32_test;

// The box's label that shows `text`.
HWND AboutLabel(HWND box, const std::wstring& text) {
  // Only direct children are searched, and both the class and the whole text must match. A class
  // name too long for the buffer is cut to 15 characters, which still cannot equal "Static".
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (std::wstring(name) == L"Static" && Text(child) == text) return child;
  }
  return nullptr;
}

// frmQuorvel and frmAbout as Windows shows them, driven with the messages the system sends.
class Win32Driver : public scenarios::Driver {
 public:
  Win32Driver() { window_.Start(); }

  // Places are in client coordinates of the main window, the form in which Press passes them on.
  std::vector<scenarios::Place> MenuPlaces() override {
    const HWND main = window_.hwnd();
    RECT client{};
    GetClientRect(main, &client);
    std::vector<scenarios::Place> places;
    for (const LabelSpec& spec : kReadoutLabels) {
      const POINT centre = CentreOf(main, window_.label(spec.id));
      places.push_back({std::string(spec.name), centre.x, centre.y});
    }
    // The strips are probed just inside the client edge. `right` and `bottom` are exclusive, so in
    // a client area 200 wide the last column is 199 and the right strip is pressed at 198.
    places.push_back({"left strip", 1, client.bottom / 2});
    places.push_back({"right strip", client.right - 2, client.bottom / 2});
    places.push_back({"bottom strip", client.right / 2, client.bottom - 1});
    return places;
  }

  // GetWindowRect answers in screen coordinates, so the midpoints are worked out there and then
  // converted. If days1 ends at 100 and outputh starts at 110, the gap is pressed at 105; `below`
  // lies in the third row under days1.
  std::vector<scenarios::Place> FramePlaces() override {
    const HWND main = window_.hwnd();
    RECT left{}, right{};
    GetWindowRect(window_.label(LabelId::kDays1), &left);
    GetWindowRect(window_.label(LabelId::kOutputh), &right);
    POINT gap{(left.right + right.left) / 2, (left.top + left.bottom) / 2};
    ScreenToClient(main, &gap);
    POINT below{(left.left + left.right) / 2, left.bottom + 2};
    ScreenToClient(main, &below);
    return {{"between days1 and outputh", gap.x, gap.y}, {"under days1", below.x, below.y}};
  }

  void Press(const scenarios::Place& at, scenarios::Button button) override {
    const UINT down = button == scenarios::Button::kLeft     ? WM_LBUTTONDOWN
                      : button == scenarios::Button::kMiddle ? WM_MBUTTONDOWN
                                                             : WM_RBUTTONDOWN;
    PressAt(window_.hwnd(), POINT{at.x, at.y}, down);
  }

  scenarios::SeenMenu Watch(const std::function<void()>& action) override {
    const OpenMenu open = WatchMenu(action);
    scenarios::SeenMenu seen;
    seen.opened = open.opened;
    // The menu reports its default as a command number, which is mapped back to the item's id
    // through the table. With no match, `default_item` keeps its initial value.
    for (const MenuItemSpec& item : kPopUpItems) {
      if (open.default_command == MenuCommandId(item.id)) seen.default_item = item.id;
    }
    // The pointer is read after the action has run, so the comparison holds only if nothing moves
    // it in between.
    POINT cursor{};
    GetCursorPos(&cursor);
    seen.at_pointer = open.at.x == cursor.x && open.at.y == cursor.y;
    return seen;
  }

  void TrayRightClick() override { Tray(window_, WM_RBUTTONUP); }
  void TrayDoubleClick() override {
    Tray(window_, WM_LBUTTONDBLCLK);
    Pump(200);
  }
  std::vector<std::pair<std::string, std::function<void()>>> TrayOtherEvents() override {
    std::vector<std::pair<std::string, std::function<void()>>> events;
    // The explicit UINT gives the pairs one common type, without which the braced list could not
    // be deduced.
    for (const auto& [name, message] : {std::pair{"left button up", UINT{WM_LBUTTONUP}},
                                        std::pair{"left button down", UINT{WM_LBUTTONDOWN}},
                                        std::pair{"right button down", UINT{WM_RBUTTONDOWN}},
                                        std::pair{"mouse move", UINT{WM_MOUSEMOVE}}}) {
      // Nothing is sent until the caller runs the function, which holds `this` and so must not
      // outlive the driver. The message is copied by name because C++17 does not let a lambda
      // capture a structured binding directly.
      events.emplace_back(name, [this, message = message] { Tray(window_, message); });
    }
    return events;
  }
  bool TrayIconShown() override { return IconPresent(window_.hwnd()); }

  // Sending WM_TIMER directly has the tick handled before this returns, with no wait for a real
  // timer.
  void Tick() override { SendMessageW(window_.hwnd(), WM_TIMER, MainWindow::kTickTimer, 0); }
  std::string LabelText(LabelId id) override { return Narrow(Text(window_.label(id))); }
  void Choose(MenuId id) override { Command(window_, id); }
  bool Checked(MenuId id) override {
    return (GetMenuState(window_.menu(), MenuCommandId(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  // Without Unicode text on the clipboard the result is empty. The handle stays the clipboard's
  // property, so it is unlocked but not freed, and the text is copied out before the clipboard is
  // closed.
  std::string ClipboardText() override {
    if (!OpenClipboard(nullptr)) return "(the clipboard cannot be opened)";
    std::string text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      text = Narrow(static_cast<const wchar_t*>(GlobalLock(data)));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }

  // The qualification is needed because this method hides the free function of the same name.
  bool Topmost() override { return win32_test::Topmost(window_.hwnd()); }
  bool Shown() override { return IsWindowVisible(window_.hwnd()) != FALSE; }
  bool Hidden() override { return !Shown(); }
  bool Minimised() override { return IsIconic(window_.hwnd()) != FALSE; }
  // Owned by an invisible window, which keeps it off the taskbar.
  bool OffTaskbar() override {
    const HWND owner = GetWindow(window_.hwnd(), GW_OWNER);
    return owner != nullptr && !IsWindowVisible(owner);
  }
  std::pair<int, int> OuterTopLeft() override {
    RECT rect{};
    GetWindowRect(window_.hwnd(), &rect);
    return {rect.left, rect.top};
  }
  void Minimise() override { SendMessageW(window_.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }
  void CloseMainWindow() override { SendMessageW(window_.hwnd(), WM_CLOSE, 0, 0); }

  int AboutBoxes() override { return win32_test::AboutBoxes(); }
  // The keys are posted, not sent, because dialog keyboard handling works on messages taken from
  // the queue. The box may therefore still be open when this returns.
  void EscapeInAbout() override {
    const HWND ok = GetDlgItem(AboutBox(), IDOK);
    PostMessageW(ok, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(ok, WM_KEYUP, VK_ESCAPE, 0);
  }
  void ClickInAbout(AboutControlId id) override {
    const HWND box = AboutBox();
    for (const AboutControlSpec& spec : kAboutControls) {
      if (spec.id != id) continue;
      // Each label is found by its text, so whatever id the backend gave it, its own click is
      // what is tested.
      const HWND control = spec.kind == AboutControlKind::kButton
                               ? GetDlgItem(box, IDOK)
                               : AboutLabel(box, Widen(spec.text));
      // ASSERT_NE leaves only this method, so the scenario goes on after the failure is recorded.
      ASSERT_NE(control, nullptr) << spec.name;
      ClickAt(control);
    }
  }
  void ClickAboutSurface() override { ClickAt(AboutBox()); }

  // The condition is tested before the clock, so one that already holds returns at once, and one
  // that becomes true during the last Pump still counts even past the 3,000 ms limit.
  bool Eventually(const std::function<bool()>& done) override {
    const ULONGLONG end = GetTickCount64() + 3000;
    while (!done()) {
      if (GetTickCount64() > end) return false;
      Pump(20);
    }
    return true;
  }
  // Unlike Eventually, this has no condition that could end it early.
  void Settle() override { Pump(150); }

 private:
  MainWindow window_{GetModuleHandleW(nullptr), {store, process, clock}};
};

// The build stops when the table and the count given by CMake differ.
static_assert(std::size(scenarios::kScenarios) == QUORVEL_LISTED_SCENARIOS,
              "tests/win32/CMakeLists.txt found another number of scenarios in their table");

class Win32Scenario : public ::testing::TestWithParam<scenarios::Scenario> {};

// Each scenario gets its own driver, whose constructor starts a new main window.
TEST_P(Win32Scenario, Run) {
  Win32Driver driver;
  GetParam().run(driver);
}

// Makes one test for each table entry, with NameOf supplying the last part of
// Backend/Win32Scenario.Run/<name>; GoogleTest needs those names to be unique.
INSTANTIATE_TEST_SUITE_P(Backend, Win32Scenario, ::testing::ValuesIn(scenarios::kScenarios),
                         scenarios::NameOf);

}  // namespace
}  // namespace quorvel
