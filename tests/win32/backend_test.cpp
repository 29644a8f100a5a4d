// The Windows backend driven in-process on its real windows, in what it alone does: the readout
// growing and drawn at each DPI and under a dark colour scheme, the clipboard, a hidden start
// with and without a taskbar, the About box's keys, the tray icon's return after a taskbar
// restart, the session's end, and no GDI or USER objects gained over thousands of ticks. What
// both backends do is in scenarios_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "failure_support.h"
#include "mainwindow/contrast.h"
#include "platform/win32/dpi.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/wide_text.h"
#include "scenarios/ink.h"
#include "settings/settings.h"
#include "win32/win32_test_support.h"

#include <commctrl.h>
#include <psapi.h>

namespace quorvel {
namespace {

using scenarios::Ink;
using namespace win32_test;

// The client area of a window as it shows now, one 0xRRGGBB value a pixel, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Copies the pixels of the top-left `width` x `height` of what `source` draws into.
Picture CaptureDc(HDC source, int width, int height) {
  Picture picture{width, height, {}};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC memory = CreateCompatibleDC(source);
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* words = static_cast<const std::uint32_t*>(bits);
  picture.pixels.assign(words,
                        words + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return picture;
}

// Only what is waiting to be painted is painted first, so the picture is what a user sees.
Picture Capture(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
  Pump(50);
  RECT client{};
  GetClientRect(hwnd, &client);
  const HDC dc = GetDC(hwnd);
  Picture picture = CaptureDc(dc, client.right, client.bottom);
  ReleaseDC(hwnd, dc);
  return picture;
}

// The number colour's ink in a rectangle of a picture.
Ink NumberInk(const Picture& picture, RECT area) {
  return scenarios::NumberInk(area.left, area.top, area.right, area.bottom,
                              [&](int x, int y) { return picture.at(x, y); });
}

// How a label's text looks drawn whole in its own font and the number colour.
Ink FreeInk(HWND label) {
  const std::wstring text = Text(label);
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const int width = 600;
  const int height = 60;
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  const HGDIOBJ old_font =
      SelectObject(memory, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(memory, RGB(0, 0, 192));
  SetBkMode(memory, TRANSPARENT);
  RECT room{100, 0, width, height};
  DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &room, DT_LEFT | DT_NOPREFIX);
  const Picture picture = CaptureDc(memory, width, height);
  SelectObject(memory, old_font);
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return NumberInk(picture, all);
}

RECT ClientRectOf(HWND main, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Lays the window out as a move to a monitor of `dpi` dots per inch does.
void ChangeDpi(HWND main, int dpi) {
  RECT outer{};
  GetWindowRect(main, &outer);
  SendMessageW(main, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&outer));
}

TEST(MainWindowReadout, CopyLeavesNoEarlierClipboardFormatBesideTheUnicodeText) {
  App app;
  app.clock.now = 93'784'000;
  SendMessageW(app.window.hwnd(), WM_TIMER, MainWindow::kTickTimer, 0);
  const UINT other = RegisterClipboardFormatW(L"QuorvelTestFormat");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
  SetClipboardData(other, memory);
  CloseClipboard();

  Command(app.window, MenuId::kMinimize);
  EXPECT_FALSE(IsClipboardFormatAvailable(other));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST(MainWindowReadout, LongDayCountsShowEveryDigitAndTheWindowGrowsByWhatTheyNeed) {
  App app;
  const HWND main = app.window.hwnd();
  for (const int dpi : {96, 120, 144}) {
    SCOPED_TRACE(dpi);
    ChangeDpi(main, dpi);
    RECT designed{};
    GetClientRect(main, &designed);
    struct Case {
      std::uint64_t days;
      const wchar_t* number;
      int extra_digits;
    };
    const Case cases[] = {
        {999, L"999", 0},      {1'234, L"1234", 1},
        {99'999, L"99999", 2}, {213'503'982'334, L"213503982334", 9},
        {7, L"7", 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.days);
      app.clock.now = c.days * kMillisecondsPerDay;
      RECT before{};
      GetWindowRect(main, &before);
      SendMessageW(main, WM_TIMER, MainWindow::kTickTimer, 0);

      // As text: the number, and the client area wider by the extra digits' room.
      const HWND days = app.window.label(LabelId::kOutputd);
      EXPECT_EQ(Text(days), c.number);
      RECT client{};
      GetClientRect(main, &client);
      EXPECT_EQ(client.right, designed.right + TwipsToPixels(c.extra_digits * kDayDigitTwips, dpi));
      EXPECT_EQ(client.bottom, designed.bottom);
      RECT after{};
      GetWindowRect(main, &after);
      EXPECT_EQ(after.left, before.left);
      EXPECT_EQ(after.top, before.top);

      // As a picture: the number's ink is as wide as the number drawn with room to spare, and
      // it stops short of the label's left edge and of the word after it.
      const Picture picture = Capture(main);
      const RECT area = ClientRectOf(main, days);
      const Ink shown = NumberInk(picture, area);
      const Ink whole = FreeInk(days);
      EXPECT_EQ(shown.width(), whole.width());
      EXPECT_GT(shown.left, area.left);
      EXPECT_LE(area.right, ClientRectOf(main, app.window.label(LabelId::kDays1)).left);
    }
  }
  ChangeDpi(main, 96);

  // Minimised into the tray when the count passes 1,000 days: it stays hidden, and comes back
  // wider where it stood.
  RECT designed{};
  GetClientRect(main, &designed);
  RECT before{};
  GetWindowRect(main, &before);
  ShowWindow(main, SW_MINIMIZE);
  Pump(100);
  ASSERT_FALSE(IsWindowVisible(main));
  app.clock.now = 1'234 * kMillisecondsPerDay;
  SendMessageW(main, WM_TIMER, MainWindow::kTickTimer, 0);
  Pump(100);
  EXPECT_FALSE(IsWindowVisible(main));
  Tray(app.window, WM_LBUTTONDBLCLK);
  Pump(200);
  ASSERT_TRUE(IsWindowVisible(main));
  RECT client{};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, designed.right + TwipsToPixels(kDayDigitTwips, 96));
  RECT after{};
  GetWindowRect(main, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

TEST(MainWindowLook, OnlyTheFramesSidesAndBottomShowAtEveryDpi) {
  App app;
  const HWND main = app.window.hwnd();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t surface = static_cast<std::uint32_t>(GetRValue(face)) << 16 |
                                static_cast<std::uint32_t>(GetGValue(face)) << 8 | GetBValue(face);
  for (const int dpi : {96, 120, 144}) {
    SCOPED_TRACE(dpi);
    ChangeDpi(main, dpi);
    const Picture picture = Capture(main);
    const RECT frame = ClientRectOf(main, app.window.frame());
    const RECT label = ClientRectOf(main, app.window.label(LabelId::kDays1));
    ASSERT_LT(frame.top, 0) << "Frame1 stands above the client area";
    // Across the top, between the sides' two-pixel edges and down to the labels, the window's
    // surface alone.
    for (int y = 0; y < label.top; ++y) {
      int marked = 0;
      for (int x = frame.left + 2; x < frame.right - 2; ++x) marked += picture.at(x, y) != surface;
      EXPECT_EQ(marked, 0) << "row " << y;
    }
    // The sides and the bottom are drawn, each within Frame1's own edge.
    auto drawn = [&](int x, int y) { return picture.at(x, y) != surface; };
    const int middle = (label.top + label.bottom) / 2;
    EXPECT_TRUE(drawn(frame.left, middle) || drawn(frame.left + 1, middle));
    EXPECT_TRUE(drawn(frame.right - 1, middle) || drawn(frame.right - 2, middle));
    const int centre = (frame.left + frame.right) / 2;
    EXPECT_TRUE(drawn(centre, frame.bottom - 1) || drawn(centre, frame.bottom - 2));
  }
  ChangeDpi(main, 96);
}

// The side of an icon's picture, and whether it carries alpha, as a 32-bit picture does and a
// palette one (drawn through its mask alone) never does.
struct IconLook {
  int side = 0;
  bool alpha = false;
};

IconLook LookOf(HICON icon) {
  IconLook look;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return look;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
  look.side = bitmap.bmWidth;
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof(request.bmiHeader);
  request.bmiHeader.biWidth = bitmap.bmWidth;
  request.bmiHeader.biHeight = bitmap.bmHeight;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.bmWidth) *
                                    static_cast<std::size_t>(bitmap.bmHeight));
  const HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &request,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (const std::uint32_t pixel : pixels) {
    if (pixel >> 24 != 0) look.alpha = true;
  }
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return look;
}

TEST(MainWindowLook, ItsIconsArePicturesOfTheSizeEachDpiAsksFor) {
  App app;
  const HWND main = app.window.hwnd();
  for (const int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(dpi);
    ChangeDpi(main, dpi);
    const auto icon = [&](WPARAM kind) {
      return LookOf(reinterpret_cast<HICON>(SendMessageW(main, WM_GETICON, kind, 0)));
    };
    const IconLook small = icon(ICON_SMALL);
    EXPECT_EQ(small.side, MetricForDpi(SM_CXSMICON, dpi));
    EXPECT_TRUE(small.alpha);
    const IconLook big = icon(ICON_BIG);
    EXPECT_EQ(big.side, MetricForDpi(SM_CXICON, dpi));
    EXPECT_TRUE(big.alpha);
  }
  ChangeDpi(main, 96);
}

// The colour that covers most of a rectangle of a picture.
std::uint32_t Commonest(const Picture& picture, RECT area) {
  std::vector<std::uint32_t> pixels;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) pixels.push_back(picture.at(x, y));
  }
  std::sort(pixels.begin(), pixels.end());
  std::uint32_t commonest = 0;
  std::ptrdiff_t most = 0;
  for (auto run = pixels.begin(); run != pixels.end();) {
    const auto end = std::upper_bound(run, pixels.end(), *run);
    if (end - run > most) most = end - run, commonest = *run;
    run = end;
  }
  return commonest;
}

Colour FromRgb(std::uint32_t rgb) {
  return MakeColour(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                    static_cast<int>(rgb & 0xFF));
}

// Sets the system's button colours as a colour scheme does (the system tells every window), and
// puts the ones it found back at the end.
class ButtonColours {
 public:
  ButtonColours() : face_(GetSysColor(COLOR_BTNFACE)), text_(GetSysColor(COLOR_BTNTEXT)) {}
  ~ButtonColours() { Set(face_, text_); }
  ButtonColours(const ButtonColours&) = delete;
  ButtonColours& operator=(const ButtonColours&) = delete;
  static void Set(COLORREF face, COLORREF text) {
    const INT elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT};
    const COLORREF values[] = {face, text};
    SetSysColors(2, elements, values);
    Pump(100);
  }
  COLORREF face() const { return face_; }
  COLORREF text() const { return text_; }

 private:
  COLORREF face_;
  COLORREF text_;
};

TEST(MainWindowLook, UnderADarkSchemeTheNumbersStayReadableOnTheWholeWindow) {
  ButtonColours scheme;
  const COLORREF black = RGB(0, 0, 0);
  const COLORREF white = RGB(255, 255, 255);
  struct Case {
    const char* name;
    COLORREF face_at_start;
    COLORREF face_while_running;  // the scheme changed while the program runs
    bool follows;                 // the window keeps the scheme's own button face
  };
  const Case cases[] = {
      {"dark at start", black, black, false},
      {"turned dark while running", scheme.face(), black, false},
      {"back to the default while running", black, scheme.face(), true},
  };
  // White text on black, and the default's own text on its face.
  auto text_on = [&](COLORREF face) { return face == black ? white : scheme.text(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonColours::Set(c.face_at_start, text_on(c.face_at_start));
    App app;
    const HWND main = app.window.hwnd();
    app.clock.now = 93'784'000;
    SendMessageW(main, WM_TIMER, MainWindow::kTickTimer, 0);
    if (c.face_while_running != c.face_at_start) {
      ButtonColours::Set(c.face_while_running, text_on(c.face_while_running));
    }
    const Picture picture = Capture(main);
    RECT client{};
    GetClientRect(main, &client);
    const std::uint32_t window = Commonest(picture, client);
    for (const LabelId id : {LabelId::kOutputd, LabelId::kOutputm, LabelId::kOutputs}) {
      const RECT area = ClientRectOf(main, app.window.label(id));
      const std::uint32_t background = Commonest(picture, area);
      const Ink ink = NumberInk(picture, area);
      ASSERT_GT(ink.width(), 0) << "label " << static_cast<int>(id);
      const double contrast = ContrastRatio(FromRgb(ink.core), FromRgb(background));
      EXPECT_GE(contrast, kReadableContrast) << "label " << static_cast<int>(id) << ": " << std::hex
                                             << ink.core << " on " << background;
      // The labels and the gaps between them are one surface.
      EXPECT_EQ(background, window) << "label " << static_cast<int>(id);
    }
    const COLORREF face = c.face_while_running;
    const std::uint32_t scheme_face = static_cast<std::uint32_t>(GetRValue(face)) << 16 |
                                      static_cast<std::uint32_t>(GetGValue(face)) << 8 |
                                      GetBValue(face);
    EXPECT_EQ(window == scheme_face, c.follows) << std::hex << window;
  }
}

// Sets a whole colour scheme's text-box and button colours, and puts the ones it found back.
class SchemeColours {
 public:
  struct Scheme {
    const char* name;
    COLORREF window;
    COLORREF window_text;
    COLORREF face;
    COLORREF button_text;
  };
  SchemeColours() {
    for (std::size_t i = 0; i < kElements.size(); ++i) saved_[i] = GetSysColor(kElements[i]);
  }
  ~SchemeColours() { Set(saved_); }
  SchemeColours(const SchemeColours&) = delete;
  SchemeColours& operator=(const SchemeColours&) = delete;
  static void Set(const Scheme& scheme) {
    Set({scheme.window, scheme.window_text, scheme.face, scheme.button_text});
  }

 private:
  static constexpr std::array<INT, 4> kElements = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE,
                                                   COLOR_BTNTEXT};
  static void Set(const std::array<COLORREF, 4>& values) {
    SetSysColors(static_cast<int>(kElements.size()), kElements.data(), values.data());
    Pump(100);
  }
  std::array<COLORREF, 4> saved_{};
};

// The contrast of the pixel in `area` that stands out most from its commonest colour, the
// background: the text's own ink, away from its smoothed edges.
double TextContrast(const Picture& picture, RECT area) {
  const Colour background = FromRgb(Commonest(picture, area));
  double most = 1.0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      most = std::max(most, ContrastRatio(FromRgb(picture.at(x, y)), background));
    }
  }
  return most;
}

TEST(AboutBoxLook, ItsTextsReadWellUnderEveryScheme) {
  SchemeColours saved;
  const COLORREF dark = RGB(32, 32, 32);
  const COLORREF light_text = RGB(230, 230, 230);
  const COLORREF light = RGB(240, 240, 240);
  const COLORREF black = RGB(0, 0, 0);
  const COLORREF white = RGB(255, 255, 255);
  const SchemeColours::Scheme schemes[] = {
      {"light", white, black, light, black},
      {"dark", dark, light_text, dark, light_text},
      {"high contrast black", black, white, black, white},
      {"high contrast white", white, black, white, black},
      {"dark text boxes, light buttons", dark, light_text, light, black},
      {"light text boxes, dark buttons", white, black, dark, light_text},
  };
  App app;
  for (const bool while_open : {false, true}) {
    for (const SchemeColours::Scheme& scheme : schemes) {
      SCOPED_TRACE(std::string(scheme.name) + (while_open ? ", set while the box is open" : ""));
      if (!while_open) SchemeColours::Set(scheme);
      Command(app.window, MenuId::kAbout);
      const HWND box = AboutBox();
      ASSERT_NE(box, nullptr);
      if (while_open) SchemeColours::Set(scheme);
      const Picture picture = Capture(box);
      // One rule for both windows: the box stands on the readout's own surface.
      RECT box_client{};
      GetClientRect(box, &box_client);
      const HWND main = app.window.hwnd();
      RECT main_client{};
      GetClientRect(main, &main_client);
      EXPECT_EQ(Commonest(picture, box_client), Commonest(Capture(main), main_client));
      int labels = 0;
      for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
           child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        if (std::wstring_view(name) != L"Static") continue;
        ++labels;
        const RECT area = ClientRectOf(box, child);
        EXPECT_GE(TextContrast(picture, area), kReadableContrast) << Narrow(Text(child));
      }
      EXPECT_GT(labels, 0);
      SendMessageW(box, WM_CLOSE, 0, 0);
      Pump(100);
      ASSERT_EQ(AboutBoxes(), 0);
    }
  }
}

TEST(MainWindowReadout, CopyWhileAnotherProgramHoldsTheClipboardDoesNothingSoon) {
  App app;
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    OpenClipboard(nullptr);
    EmptyClipboard();
    SetEvent(held);
    WaitForSingleObject(release, 10'000);
    CloseClipboard();
  });
  WaitForSingleObject(held, 10'000);
  const ULONGLONG start = GetTickCount64();
  Command(app.window, MenuId::kMinimize);
  EXPECT_LT(GetTickCount64() - start, 2'000u);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  SetEvent(release);
  holder.join();
  CloseHandle(held);
  CloseHandle(release);
}

TEST(MainWindowTray, StartsHiddenWhenStoredSoAndRestoresToTheStoredPlace) {
  fake::Log log;
  fake::FakeSettingsStore store{log};
  store.Seed("WindowPos", "Mini", "yes");
  store.Seed("WindowPos", "Top", "1500");
  store.Seed("WindowPos", "Left", "45000");
  store.Seed("Options", "Top", "yes");
  fake::FakeProcess process{log};
  fake::FixedClock clock;
  MainWindow window{GetModuleHandleW(nullptr), {store, process, clock}};
  RECT designed{};
  GetWindowRect(window.hwnd(), &designed);
  window.Start();
  // The taskbar is up: the window is never shown, not even until the shell has taken the icon.
  EXPECT_FALSE(IsWindowVisible(window.hwnd()));
  Pump(100);
  EXPECT_FALSE(IsWindowVisible(window.hwnd()));
  EXPECT_TRUE(Topmost(window.hwnd()));

  PostMessageW(window.hwnd(), MainWindow::kTrayMessage, 1, WM_LBUTTONDBLCLK);
  Pump(200);
  ASSERT_TRUE(IsWindowVisible(window.hwnd()));
  RECT shown{};
  GetWindowRect(window.hwnd(), &shown);
  EXPECT_EQ(shown.top, 100);  // 1500 twips at 96 dpi
  EXPECT_EQ(shown.left, designed.left);
  EXPECT_TRUE(Topmost(window.hwnd()));
}

TEST(AboutBox, OpensCentredWithOkFocusedAndSpaceOrReturnOnOkClosesIt) {
  App app;
  for (const WPARAM key : {WPARAM{VK_SPACE}, WPARAM{VK_RETURN}}) {
    SCOPED_TRACE(key);
    Command(app.window, MenuId::kAbout);
    ASSERT_EQ(AboutBoxes(), 1);
    const HWND box = AboutBox();
    EXPECT_EQ(Text(box), L"About...");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_STYLE);
    EXPECT_EQ(style & WS_SYSMENU, 0);
    EXPECT_NE(GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    RECT rect{};
    GetWindowRect(box, &rect);
    const int width = rect.right - rect.left;
    const float screen_twips = static_cast<float>(GetSystemMetrics(SM_CXSCREEN) * 15);
    EXPECT_EQ(rect.left,
              TwipsToPixels(CentredEdge(screen_twips, static_cast<float>(width * 15)), 96));

    const HWND ok = GetDlgItem(box, IDOK);
    // Whichever window the window manager activates first, once the box is active OK has the
    // focus.
    SetForegroundWindow(box);
    Pump(100);
    wchar_t focused[32] = {};
    GetClassNameW(GetFocus(), focused, 32);
    EXPECT_EQ(GetFocus(), ok) << "focus on a " << Narrow(focused);
    PostMessageW(ok, WM_KEYDOWN, key, 0);
    PostMessageW(ok, WM_KEYUP, key, 0);
    Pump(150);
    EXPECT_EQ(AboutBoxes(), 0);
  }
}

TEST(MainWindowTray, TaskbarCreatedBroadcastAddsTheIconAgain) {
  App app;
  const HWND main = app.window.hwnd();
  ASSERT_TRUE(IconPresent(main));
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = main;
  data.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &data);  // as a restarting taskbar loses it
  ASSERT_FALSE(IconPresent(main));
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                      SMTO_ABORTIFHUNG, 2000, &ignored);
  Pump(100);
  EXPECT_TRUE(IconPresent(main));
}

// A shell that can be told to refuse every call, as one that is restarting or hung does. It
// records what it accepted: whether it holds the icon, and the tip the icon carries.
struct ShellStandIn {
  bool refusing = false;
  bool holds = false;
  std::wstring tip;
  int calls = 0;
  int pictures = 0;  // modifications that hand over a picture
  HICON picture = nullptr;
};
ShellStandIn g_shell;

// The stand-in's taskbar is there while it takes calls.
bool StandInTaskbarPresent() {
  return !g_shell.refusing;
}

BOOL WINAPI StandInNotify(DWORD message, PNOTIFYICONDATAW data) {
  ++g_shell.calls;
  if (g_shell.refusing) return FALSE;
  switch (message) {
    case NIM_ADD:
      if (g_shell.holds) return FALSE;
      g_shell.holds = true;
      break;
    case NIM_MODIFY:
      if (!g_shell.holds) return FALSE;
      break;
    case NIM_DELETE:
      g_shell.holds = false;
      return TRUE;
    default:
      return FALSE;
  }
  if ((data->uFlags & NIF_TIP) != 0) g_shell.tip = data->szTip;
  if (message == NIM_MODIFY && (data->uFlags & NIF_ICON) != 0) {
    ++g_shell.pictures;
    g_shell.picture = data->hIcon;
  }
  return TRUE;
}

// Handles the owner's retry timer as the main window does, for `ms` milliseconds.
void PumpTray(Win32TrayIcon& tray, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_TIMER && message.wParam == Win32TrayIcon::kRetryTimer) {
        tray.OnRetryTimer();
      } else if (message.message == WM_TIMER && message.wParam == Win32TrayIcon::kRepaintTimer) {
        tray.OnRepaintTimer();
      } else {
        DispatchMessageW(&message);
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// The tray icon's cases: a fresh stand-in shell, and a hidden window of their own that owns the
// icon, destroyed after each case.
class Win32Tray : public testing::Test {
 protected:
  void SetUp() override {
    g_shell = ShellStandIn{};
    owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    if (owner) DestroyWindow(owner);
  }

  HWND owner = nullptr;
};

// The shell takes a tip of 127 UTF-16 units at most: a longer one is cut there, one unit earlier
// where the cut would split a character that takes two.
TEST_F(Win32Tray, ALongTipIsCutWithoutSplittingACharacter) {
  {
    Win32TrayIcon tray(&StandInNotify, 50, &StandInTaskbarPresent);
    tray.Attach(owner, WM_APP + 1, LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(tray.TryAdd());
    const std::string clock_face = "\xF0\x9F\x95\x90";  // U+1F550: two UTF-16 units
    const std::wstring clock_face_wide = L"\xD83D\xDD50";
    struct Case {
      std::string tip;
      std::wstring shown;
    };
    const Case cases[] = {
        {"Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds",
         L"Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds"},
        {std::string(200, 'x'), std::wstring(127, L'x')},
        {std::string(125, 'x') + clock_face, std::wstring(125, L'x') + clock_face_wide},
        {std::string(126, 'x') + clock_face, std::wstring(126, L'x')},
        {"", L""},
    };
    for (const Case& c : cases) {
      tray.SetTipText(c.tip);
      EXPECT_EQ(g_shell.tip, c.shown) << c.tip.size() << " bytes";
    }
  }
}

TEST_F(Win32Tray, TheIconComesBackWheneverTheShellTakesItAgainWithTheCurrentTip) {
  constexpr UINT kRetryMs = 50;
  const DWORD wait = kRetryMs * 4;
  {
    Win32TrayIcon tray(&StandInNotify, kRetryMs, &StandInTaskbarPresent);
    tray.Attach(owner, WM_APP + 1, LoadIconW(nullptr, IDI_APPLICATION));

    // No shell at the start, and for longer than any fixed number of tries would wait.
    g_shell.refusing = true;
    EXPECT_FALSE(tray.TryAdd());
    tray.SetTipText("Quorvel: 1 Second");
    PumpTray(tray, wait);
    tray.SetTipText("Quorvel: 3 Seconds");
    EXPECT_FALSE(tray.Available());
    g_shell.refusing = false;
    PumpTray(tray, wait);
    EXPECT_TRUE(tray.Available());
    EXPECT_TRUE(g_shell.holds);
    EXPECT_EQ(g_shell.tip, L"Quorvel: 3 Seconds");

    // The shell loses the icon with no TaskbarCreated, and refuses it for a while.
    g_shell.holds = false;
    g_shell.refusing = true;
    tray.SetTipText("Quorvel: 4 Seconds");
    EXPECT_FALSE(tray.Available());
    PumpTray(tray, wait);
    g_shell.refusing = false;
    tray.SetTipText("Quorvel: 7 Seconds");  // a tick before the retry, while the icon is away
    PumpTray(tray, wait);
    EXPECT_TRUE(g_shell.holds);
    EXPECT_EQ(g_shell.tip, L"Quorvel: 7 Seconds");
    tray.SetTipText("Quorvel: 8 Seconds");
    EXPECT_EQ(g_shell.tip, L"Quorvel: 8 Seconds");

    // TaskbarCreated arrives before the new taskbar can take icons.
    g_shell.holds = false;
    g_shell.refusing = true;
    tray.OnTaskbarCreated();
    PumpTray(tray, wait);
    g_shell.refusing = false;
    PumpTray(tray, wait);
    EXPECT_TRUE(g_shell.holds);
    EXPECT_EQ(g_shell.tip, L"Quorvel: 8 Seconds");

    // Once the icon is there, or no longer wanted, nothing more is offered.
    const int calls = g_shell.calls;
    PumpTray(tray, wait);
    EXPECT_EQ(g_shell.calls, calls);
    g_shell.refusing = true;
    tray.SetIconVisible(false);
    const int after_off = g_shell.calls;
    PumpTray(tray, wait);
    EXPECT_EQ(g_shell.calls, after_off);
  }
}

// Once the shell has taken the icon, its current picture is handed over again three times (the
// XEmbed tray under Wine may have taken the icon in after its first drawing, on black), and no
// more; an icon taken again, after the shell lost it, starts the offers again.
TEST_F(Win32Tray, ThePictureIsOfferedAgainAfterTheShellTookTheIcon) {
  constexpr UINT kRepaintMs = 10;
  // The three offers come 10, 40 and 130 ms after the icon was taken; a loaded machine's timers
  // are given ample room beyond that.
  const DWORD all_offers = 1000;
  const HICON first = LoadIconW(nullptr, IDI_APPLICATION);
  const HICON second = LoadIconW(nullptr, IDI_INFORMATION);
  {
    Win32TrayIcon tray(&StandInNotify, 50, &StandInTaskbarPresent, kRepaintMs);
    tray.Attach(owner, WM_APP + 1, first);
    ASSERT_TRUE(tray.TryAdd());
    EXPECT_EQ(g_shell.pictures, 0);
    tray.SetPicture(second);  // a new DPI's picture at once: the later offers carry it
    EXPECT_EQ(g_shell.pictures, 1);
    PumpTray(tray, all_offers);
    EXPECT_EQ(g_shell.pictures, 4);
    EXPECT_EQ(g_shell.picture, second);
    PumpTray(tray, all_offers);
    EXPECT_EQ(g_shell.pictures, 4);

    g_shell.holds = false;
    tray.OnTaskbarCreated();
    PumpTray(tray, all_offers);
    EXPECT_EQ(g_shell.pictures, 7);

    // Switched off before the offers are over: none comes after.
    g_shell.holds = false;
    tray.OnTaskbarCreated();
    tray.SetIconVisible(false);
    PumpTray(tray, all_offers);
    EXPECT_EQ(g_shell.pictures, 7);
  }
}

// FindWindowW as the stand-in shell's desktop answers it: no taskbar window while it refuses.
HWND WINAPI StandInFindWindow(LPCWSTR class_name, LPCWSTR title) {
  if (g_shell.refusing && class_name != nullptr && !IS_INTRESOURCE(class_name) &&
      std::wstring_view(class_name) == L"Shell_TrayWnd") {
    return nullptr;
  }
  static const auto real = reinterpret_cast<decltype(&FindWindowW)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "FindWindowW")));
  return real(class_name, title);
}

// A hidden start with the taskbar up never shows the window. One before the taskbar is up (a
// start at log-on) shows it, with a taskbar button, since there is no tray to come back from; once
// the taskbar takes the icon the window goes into it, as a start with that taskbar would have.
TEST(MainWindowTray, AHiddenStartGoesIntoTheTrayWhenTheTaskbarTakesTheIcon) {
  auto taskbar_button = [](HWND hwnd) {
    return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
  };
  for (const bool taskbar_up : {true, false}) {
    SCOPED_TRACE(taskbar_up ? "taskbar up" : "taskbar not up yet");
    g_shell = ShellStandIn{};
    g_shell.refusing = !taskbar_up;
    test::ImportPatch notify("shell32.dll", "Shell_NotifyIconW",
                             reinterpret_cast<const void*>(&StandInNotify));
    test::ImportPatch find("user32.dll", "FindWindowW",
                           reinterpret_cast<const void*>(&StandInFindWindow));
    ASSERT_TRUE(notify.active() && find.active());
    fake::Log log;
    fake::FakeSettingsStore store{log};
    store.Seed("WindowPos", "Mini", "yes");
    fake::FakeProcess process{log};
    fake::FixedClock clock;
    MainWindow window{GetModuleHandleW(nullptr), {store, process, clock}};
    const HWND main = window.hwnd();
    window.Start();
    // As the start leaves it, before any message is handled, and a while later.
    EXPECT_EQ(IsWindowVisible(main) != FALSE, !taskbar_up);
    EXPECT_EQ(taskbar_button(main), !taskbar_up);
    Pump(200);
    EXPECT_EQ(IsWindowVisible(main) != FALSE, !taskbar_up);
    EXPECT_EQ(g_shell.holds, taskbar_up);

    g_shell.refusing = false;
    Pump(Win32TrayIcon::kRetryMs + 500);
    EXPECT_TRUE(g_shell.holds);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(taskbar_button(main));
    PostMessageW(main, MainWindow::kTrayMessage, 1, WM_LBUTTONDBLCLK);
    Pump(200);
    EXPECT_TRUE(IsWindowVisible(main));
  }
}

// How many `message`s wait in this thread's queue for `owner`; they are taken out.
int TakePosted(HWND owner, UINT message) {
  int count = 0;
  MSG posted{};
  while (PeekMessageW(&posted, owner, message, message, PM_REMOVE)) ++count;
  return count;
}

TEST_F(Win32Tray, TellsItsOwnerEachTimeTheShellTakesOrLosesTheIcon) {
  constexpr UINT kHostChanged = MainWindow::kTrayHostMessage;
  {
    Win32TrayIcon tray(&StandInNotify, 50, &StandInTaskbarPresent);
    tray.Attach(owner, WM_APP + 1, LoadIconW(nullptr, IDI_APPLICATION), kHostChanged);
    g_shell.refusing = true;
    EXPECT_FALSE(tray.TryAdd());
    EXPECT_EQ(TakePosted(owner, kHostChanged), 0);  // it never had the icon: nothing changed
    g_shell.refusing = false;
    EXPECT_TRUE(tray.TryAdd());
    EXPECT_EQ(TakePosted(owner, kHostChanged), 1);
    tray.SetTipText("Quorvel: 1 Second");
    EXPECT_EQ(TakePosted(owner, kHostChanged), 0);

    g_shell.holds = false;  // lost with no TaskbarCreated, and refused for now
    g_shell.refusing = true;
    tray.SetTipText("Quorvel: 2 Seconds");
    EXPECT_FALSE(tray.Available());
    EXPECT_EQ(TakePosted(owner, kHostChanged), 1);
    tray.SetTipText("Quorvel: 3 Seconds");
    EXPECT_EQ(TakePosted(owner, kHostChanged), 0);
    g_shell.refusing = false;
    EXPECT_TRUE(tray.TryAdd());
    EXPECT_EQ(TakePosted(owner, kHostChanged), 1);
  }
  KillTimer(owner, Win32TrayIcon::kRetryTimer);
}

// The text of a value stored under HKEY_CURRENT_USER\`path`, or "absent".
std::wstring Stored(const std::wstring& path, const wchar_t* name) {
  wchar_t text[64] = {};
  DWORD bytes = sizeof(text);
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
      ERROR_SUCCESS) {
    return L"absent";
  }
  return text;
}

// The session asks whether it may end, and the user may still cancel the log-off: what the
// shutdown writes is in the registry by the time the answer (yes) is given, and the program goes
// on as before.
TEST(MainWindowShutdown, TheSessionsQuestionSavesWhatTheShutdownSavesAndTheProgramGoesOn) {
  const std::wstring base = L"Software\\QuorvelSessionTest";
  struct Case {
    const char* name;
    bool minimised;
    const wchar_t* mini;
  };
  const Case cases[] = {{"shown", false, L"no"}, {"hidden in the tray", true, L"yes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    RegistrySettingsStore store(HKEY_CURRENT_USER, base);
    const std::wstring key = store.KeyPath(kAppName, kSectionWindowPos);
    fake::Log log;
    fake::FakeProcess process{log};
    fake::FixedClock clock;
    MainWindow window{GetModuleHandleW(nullptr), {store, process, clock}};
    window.Start();
    const HWND main = window.hwnd();
    SetWindowPos(main, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(100);
    RECT place{};
    GetWindowRect(main, &place);
    if (c.minimised) SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump(100);

    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(Stored(key, L"Mini"), c.mini);
    const std::wstring top = c.minimised ? L"absent" : std::to_wstring(place.top * 15);
    const std::wstring left = c.minimised ? L"absent" : std::to_wstring(place.left * 15);
    EXPECT_EQ(Stored(key, L"Top"), top);
    EXPECT_EQ(Stored(key, L"Left"), left);

    // The log-off was cancelled: the readout goes on, with its icon, and nothing has ended.
    SendMessageW(main, WM_ENDSESSION, FALSE, 0);
    clock.now = 61'000;
    SendMessageW(main, WM_TIMER, MainWindow::kTickTimer, 0);
    EXPECT_EQ(Text(window.label(LabelId::kOutputm)), L"01");
    EXPECT_EQ(IsWindowVisible(main) != FALSE, !c.minimised);
    EXPECT_TRUE(IconPresent(main));
    EXPECT_EQ(process.ends, 0);
    EXPECT_FALSE(window.form().Ended());
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
}

TEST(MainWindowShutdown, TheSessionsEndSavesAndLeavesTheEndToTheSessionAndACancelledOneNothing) {
  App app;
  SendMessageW(app.window.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(SendMessageW(app.window.hwnd(), WM_QUERYENDSESSION, 0, 0), TRUE);
  SendMessageW(app.window.hwnd(), WM_ENDSESSION, FALSE, 0);  // the log-off was cancelled
  EXPECT_EQ(app.process.ends, 0);
  app.store.Seed("WindowPos", "Mini", "no");  // to see the session's end write it again
  // The session's end: saved and withdrawn, and the message answered; the session ends the
  // process, and nothing runs before it does.
  EXPECT_EQ(SendMessageW(app.window.hwnd(), WM_ENDSESSION, TRUE, 0), 0);
  EXPECT_EQ(app.process.ends, 0);
  EXPECT_EQ(app.store.Peek("WindowPos", "Mini"), "yes");
  EXPECT_EQ(app.store.size(), 1u);
  EXPECT_FALSE(IconPresent(app.window.hwnd()));
  app.log.clear();
  SendMessageW(app.window.hwnd(), WM_ENDSESSION, TRUE, 0);
  SendMessageW(app.window.hwnd(), WM_TIMER, MainWindow::kTickTimer, 0);
  SendMessageW(app.window.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(app.log.empty());
  EXPECT_EQ(app.process.ends, 0);
}

// Stand-ins for system calls that fail as the system fails them: no result, and a reason.
UINT_PTR WINAPI FailingSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}
ATOM WINAPI FailingRegisterClassExW(const WNDCLASSEXW*) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}
HMENU WINAPI FailingCreatePopupMenu() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
BOOL WINAPI FailingAppendMenuW(HMENU, UINT, UINT_PTR, LPCWSTR) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}
BOOL WINAPI FailingSetWindowSubclass(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) {
  return FALSE;
}

// None of these calls can be made to fail for real on a sound system (they fail only when the
// system runs out of memory or of handles), so each is replaced in this program's imports. Each
// failure is one line on the debug output that names what it costs, and the program goes on
// with what it has.
TEST(MainWindowFailures, EachRefusedSystemCallIsOneDebugLineAndTheProgramGoesOn) {
  struct Case {
    const char* dll;
    const char* function;
    const void* replacement;
    std::vector<std::string> lines;  // each expected once, in this order
  };
  std::vector<std::string> items;
  for (const MenuItemSpec& item : kPopUpItems) {
    items.push_back("quorvel: cannot add " + std::string(item.name) + " to mnuPopUp (error 8)\n");
  }
  std::vector<std::string> presses;
  for (const LabelSpec& spec : kReadoutLabels) {
    presses.push_back("quorvel: cannot take the presses on " + std::string(spec.name) +
                      ": a right-press there opens no menu\n");
  }
  presses.push_back(
      "quorvel: cannot take the presses on Frame1: a press there may open the menu\n");
  const Case cases[] = {
      {"user32.dll",
       "SetTimer",
       reinterpret_cast<const void*>(&FailingSetTimer),
       {"quorvel: cannot start Timer1: the readout will not refresh (error 8)\n"}},
      {"user32.dll",
       "RegisterClassExW",
       reinterpret_cast<const void*>(&FailingRegisterClassExW),
       {"quorvel: cannot register the window class QuorvelMain (error 8)\n",
        "quorvel: cannot register the window class QuorvelOwner (error 8)\n"}},
      {"user32.dll",
       "CreatePopupMenu",
       reinterpret_cast<const void*>(&FailingCreatePopupMenu),
       {"quorvel: cannot create mnuPopUp: no menu will open (error 8)\n"}},
      {"user32.dll", "AppendMenuW", reinterpret_cast<const void*>(&FailingAppendMenuW), items},
      {"comctl32.dll", "SetWindowSubclass",
       reinterpret_cast<const void*>(&FailingSetWindowSubclass), presses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // Classes are registered once per program; these must be registered anew.
    UnregisterClassW(MainWindow::ClassName(), GetModuleHandleW(nullptr));
    UnregisterClassW(L"QuorvelOwner", GetModuleHandleW(nullptr));
    test::DebugLines debug;
    std::unique_ptr<App> app;
    {
      test::ImportPatch patch(c.dll, c.function, c.replacement);
      ASSERT_TRUE(patch.active());
      app = std::make_unique<App>();
    }
    const std::vector<std::string> lines = debug.Take();
    for (const std::string& line : c.lines) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
    for (const std::string& line : lines) {
      EXPECT_EQ(line.rfind("quorvel: ", 0), 0u) << line;
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
    const HWND main = app->window.hwnd();
    if (std::string_view(c.function) == "RegisterClassExW") {
      // No main window: the program ends at once, which its start sees.
      EXPECT_EQ(main, nullptr);
      continue;
    }
    ASSERT_NE(main, nullptr);
    const bool menu_works = std::string_view(c.function) == "SetTimer";
    const OpenMenu seen = WatchMenu([&] {
      PressAt(main, CentreOf(main, app->window.label(LabelId::kOutputs)), WM_RBUTTONDOWN);
    });
    EXPECT_EQ(seen.opened, menu_works);
    SendMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app->process.ends, 1);
  }
}

// NOTE: Wine's GetGuiResources always answers 0, so there live objects are counted by probing
// every handle slot; Wine accepts a handle whose upper word is 0 for any generation of its slot.
int LiveGdiObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0) return static_cast<int>(reported);
  int count = 0;
  for (UINT_PTR slot = 1; slot < 0x10000; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++count;
  }
  return count;
}
int LiveUserObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (reported != 0) return static_cast<int>(reported);
  int count = 0;
  const DWORD self = GetCurrentProcessId();
  for (UINT_PTR handle = 0x20; handle < 0x10000; handle += 2) {
    const auto hwnd = reinterpret_cast<HWND>(handle);
    DWORD owner = 0;
    if (IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, &owner) != 0 && owner == self) ++count;
    if (IsMenu(reinterpret_cast<HMENU>(handle))) ++count;
  }
  return count;
}

TEST(MainWindowSoak, ThousandsOfTicksGainNoGdiOrUserObjects) {
  App app;
  const HWND main = app.window.hwnd();
  auto tick = [&](int n) {
    for (int i = 0; i < n; ++i) {
      app.clock.now += 1'000;
      SendMessageW(main, WM_TIMER, MainWindow::kTickTimer, 0);
      UpdateWindow(main);
      for (HWND label :
           {app.window.label(LabelId::kOutputs), app.window.label(LabelId::kSeconds1)}) {
        UpdateWindow(label);
      }
    }
    Pump(10);
  };
  tick(200);  // first paints, caches and fonts settle
  const int gdi = LiveGdiObjects();
  const int user = LiveUserObjects();
  PROCESS_MEMORY_COUNTERS_EX memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                       sizeof(memory));
  const SIZE_T private_before = memory.PrivateUsage;
  tick(5'000);
  EXPECT_EQ(LiveGdiObjects(), gdi);
  EXPECT_EQ(LiveUserObjects(), user);
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                       sizeof(memory));
  EXPECT_LT(memory.PrivateUsage, private_before + 512 * 1024);
  EXPECT_GT(gdi, 0);
  EXPECT_GT(user, 0);
}

}  // namespace
}  // namespace quorvel
