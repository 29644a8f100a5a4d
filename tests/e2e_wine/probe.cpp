// Looks at a running Quorvel.exe from outside, as another Windows program would: finds its window,
// reads the readout labels, checks its place and topmost state, and sends it menu commands.
// Each argument is one step, run in order; the first step that fails ends the probe with 1.
#include <windows.h>

#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/layout.h"
#include "platform/win32/dpi.h"
#include "platform/win32/main_window.h"

namespace quorvel {
namespace {

constexpr ULONGLONG kWaitMs = 10'000;
// The readout may lag the clock by up to a tick, and the probe reads the clock a moment later.
constexpr long long kReadoutSlackSeconds = 2;

bool Fail(const char* what) {
  std::printf("FAILED: %s\n", what);
  return false;
}

HWND MainHwnd() {
  return FindWindowW(MainWindow::ClassName(), L"Quorvel");
}

// Waits until `done` holds, for at most `ms` milliseconds.
template <typename Condition>
bool WaitFor(Condition done, ULONGLONG ms = kWaitMs) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
  return true;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[128] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                      &ignored);
  return text;
}

BOOL CALLBACK CollectStatic(HWND hwnd, LPARAM list) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (std::wstring_view(name) == L"Static")
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// The readout labels from left to right: number, word, number, word ...
std::vector<HWND> ReadoutLabels(HWND main) {
  std::vector<HWND> labels;
  EnumChildWindows(main, CollectStatic, reinterpret_cast<LPARAM>(&labels));
  std::sort(labels.begin(), labels.end(), [](HWND a, HWND b) {
    RECT ra{}, rb{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  return labels;
}

bool ParseCount(const std::wstring& text, long long& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  return true;
}

// The eight labels show the system's running time, to within a tick.
bool CheckReadout(HWND main) {
  const std::vector<HWND> labels = ReadoutLabels(main);
  if (labels.size() != kLabelCount) return Fail("eight readout labels");
  if (!WaitFor([&] { return !TextOf(labels[6]).empty(); }, 5000)) return Fail("a first tick");
  // The labels are read one at a time, and a tick between two reads (at a minute's turn, say)
  // would mix two readouts: they are read again until two readings agree.
  const ULONGLONG before = GetTickCount64();
  std::wstring texts[kLabelCount];
  bool steady = false;
  for (int reading = 0; reading < 5 && !steady; ++reading) {
    steady = true;
    for (std::size_t i = 0; i < kLabelCount; ++i) {
      std::wstring text = TextOf(labels[i]);
      if (text != texts[i]) steady = false;
      texts[i] = std::move(text);
    }
  }
  if (!steady) return Fail("two readings of the labels alike");
  const ULONGLONG after = GetTickCount64();
  std::printf("readout: %ls %ls %ls %ls %ls %ls %ls %ls; clock %llu s\n", texts[0].c_str(),
              texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str(),
              texts[5].c_str(), texts[6].c_str(), texts[7].c_str(), after / 1000);
  const wchar_t* words[] = {L"Day", L"Hour", L"Minute", L"Second"};
  const long long limits[] = {0, 24, 60, 60};
  long long seconds = 0;
  for (std::size_t unit = 0; unit < 4; ++unit) {
    long long count = 0;
    if (!ParseCount(texts[unit * 2], count)) return Fail("a number in each number label");
    if (limits[unit] != 0 && count >= limits[unit]) return Fail("hours, minutes, seconds in range");
    if (texts[unit * 2 + 1].rfind(words[unit], 0) != 0) return Fail("the unit words in order");
    seconds = unit == 0 ? count : seconds * limits[unit] + count;
  }
  const long long low = static_cast<long long>(before / 1000) - kReadoutSlackSeconds;
  const long long high = static_cast<long long>(after / 1000) + kReadoutSlackSeconds;
  if (seconds < low || seconds > high) return Fail("the readout matches the running time");
  return true;
}

bool IconPresent(HWND main) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = main;
  data.uID = 1;
  data.uFlags = 0;  // changes nothing; succeeds only for an icon that is there
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool Topmost(HWND main) {
  return (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// `expected` is "designed" or a number of twips; `actual_px` the edge in pixels.
bool EdgeIs(const char* expected, int actual_px, int designed_px, int dpi, const char* name) {
  const int want = std::strcmp(expected, "designed") == 0
                       ? designed_px
                       : TwipsToPixels(std::strtod(expected, nullptr), dpi);
  std::printf("%s: %d px, expected %d px\n", name, actual_px, want);
  return actual_px == want || Fail(name);
}

// Checks the outer top and left edges; "designed" puts the client area where the table says.
bool CheckPlace(HWND main, const char* top, const char* left) {
  const int dpi = WindowDpi(main);
  RECT outer{};
  GetWindowRect(main, &outer);
  POINT client{0, 0};
  ClientToScreen(main, &client);
  const int designed_top = TwipsToPixels(kQuorvelWindow.client_top, dpi) - (client.y - outer.top);
  const int designed_left =
      TwipsToPixels(kQuorvelWindow.client_left, dpi) - (client.x - outer.left);
  return EdgeIs(top, outer.top, designed_top, dpi, "top") &&
         EdgeIs(left, outer.left, designed_left, dpi, "left");
}

BOOL CALLBACK CountMain(HWND hwnd, LPARAM count) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::wstring_view(name) == MainWindow::ClassName()) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Names the main windows there are, for a step that finds none by its caption.
BOOL CALLBACK PrintMain(HWND hwnd, LPARAM) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::wstring_view(name) != MainWindow::ClassName()) return TRUE;
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  std::printf("  a main window: \"%ls\", %s\n", title, IsWindowVisible(hwnd) ? "shown" : "hidden");
  return TRUE;
}

// Quorvel's main windows in this session: one for each copy running.
int MainWindowCount() {
  int count = 0;
  EnumWindows(CountMain, reinterpret_cast<LPARAM>(&count));
  return count;
}

bool MenuOpen() {
  const HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu);
}

// Leaves a section of the stored settings readable but not writable, through its access list:
// reading and deleting (so the next case can start afresh) are all it grants.
bool MakeReadOnly(const char* section) {
  std::wstring path = L"Software\\Quorvel\\";
  for (const char* c = section; *c != '\0'; ++c) path += static_cast<wchar_t>(*c);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS) {
    return false;
  }
  PSECURITY_DESCRIPTOR read_only = nullptr;
  bool done = ConvertStringSecurityDescriptorToSecurityDescriptorW(
                  L"D:P(A;;KRSD;;;WD)", SDDL_REVISION_1, &read_only, nullptr) != FALSE &&
              RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, read_only) == ERROR_SUCCESS;
  if (read_only != nullptr) LocalFree(read_only);
  RegCloseKey(key);
  return done;
}

UINT CommandId(const char* name) {
  if (std::strcmp(name, "quit") == 0) return MenuCommandId(MenuId::kQuit);
  if (std::strcmp(name, "alwaystop") == 0) return MenuCommandId(MenuId::kAlwaysTop);
  return 0;
}

bool Step(const char* step, const char* arg1, const char* arg2, int& used) {
  HWND main = MainHwnd();
  const std::string_view name(step);
  if (name == "shown")
    return WaitFor([] { return IsWindowVisible(MainHwnd()) != FALSE; }) || Fail("the window shown");
  if (name == "starts-hidden") {
    if (!WaitFor([] { return MainHwnd() != nullptr && IconPresent(MainHwnd()); })) {
      return Fail("the window and its tray icon");
    }
    // Still hidden a while later: it was not merely hidden before being shown.
    Sleep(1500);
    return !IsWindowVisible(MainHwnd()) || Fail("the window stays hidden");
  }
  if (name == "read-only" && arg1 != nullptr) {
    used = 1;
    return MakeReadOnly(arg1) || Fail("the section made read-only");
  }
  // Waits for the window to go, which it may have done before this step began.
  if (name == "gone") return WaitFor([] { return MainHwnd() == nullptr; }) || Fail("the end");
  if (main == nullptr) {
    EnumWindows(PrintMain, 0);
    return Fail("the window exists");
  }
  // The icon is offered once the window has started; a shell that is still coming up takes it
  // at a later offer.
  if (name == "tray") return WaitFor([&] { return IconPresent(main); }) || Fail("the tray icon");
  if (name == "one-copy") {
    std::printf("main windows: %d\n", MainWindowCount());
    return MainWindowCount() == 1 || Fail("one copy running");
  }
  if (name == "readout") return CheckReadout(main);
  if (name == "topmost") return Topmost(main) || Fail("the window topmost");
  if (name == "not-topmost") return !Topmost(main) || Fail("the window not topmost");
  if (name == "menu-open") return WaitFor(MenuOpen, 3000) || Fail("the popup menu open");
  if (name == "place" && arg1 != nullptr && arg2 != nullptr) {
    used = 2;
    return CheckPlace(main, arg1, arg2);
  }
  if (name == "print-place") {
    // As the program writes them: the outer edges in whole twips at the window's DPI.
    RECT outer{};
    GetWindowRect(main, &outer);
    const int dpi = WindowDpi(main);
    std::printf("place %.0f %.0f\n", PixelsToTwips(outer.top, dpi), PixelsToTwips(outer.left, dpi));
    return true;
  }
  if (name == "print-client") {
    // Where Wine has the client area, in screen pixels, to hold against the X server's view.
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    std::printf("client %ld,%ld\n", origin.x, origin.y);
    return true;
  }
  if (name == "command" && arg1 != nullptr && CommandId(arg1) != 0) {
    used = 1;
    return PostMessageW(main, WM_COMMAND, CommandId(arg1), 0) || Fail("the command posted");
  }
  if (name == "minimise") {
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return WaitFor([] { return !IsWindowVisible(MainHwnd()); }, 5000) || Fail("minimised hides");
  }
  if (name == "close") return PostMessageW(main, WM_CLOSE, 0, 0) || Fail("WM_CLOSE posted");
  std::printf("unknown step %s\n", step);
  return false;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    int used = 0;
    const char* arg1 = i + 1 < argc ? argv[i + 1] : nullptr;
    const char* arg2 = i + 2 < argc ? argv[i + 2] : nullptr;
    if (!quorvel::Step(argv[i], arg1, arg2, used)) return 1;
    i += used;
  }
  return 0;
}
