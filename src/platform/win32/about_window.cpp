// frmAbout's native window: three labels and OK from the layout table, OK focused, Enter and
// Space pressing it, Esc doing nothing, and a click on the box or a label closing it.
#include "platform/win32/about_window.h"

#include "platform/win32/debug_output.h"
#include "platform/win32/dpi.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/system_colours.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_label.h"
#include "platform/win32/window_style.h"

namespace quorvel {

namespace {

constexpr DWORD kAboutStyle = WindowStyleFor(kAboutWindow);  // no system menu
constexpr DWORD kAboutExStyle = WindowExStyleFor(kAboutWindow);
// Label ids start clear of IDOK (1) and IDCANCEL (2): a label with one of those ids would pass
// for OK, or have its click swallowed as the Esc that the box ignores.
constexpr int kFirstLabelId = 100;

void RegisterAboutClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW about_class{};
  about_class.cbSize = sizeof(about_class);
  if (GetClassInfoExW(instance, AboutWindow::ClassName(), &about_class)) return;
  about_class.cbSize = sizeof(about_class);
  about_class.lpfnWndProc = procedure;
  about_class.hInstance = instance;
  about_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  about_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // The box's taskbar button shows the program's own icon rather than the system's default one.
  about_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(QUORVEL_IDI_APP));
  about_class.lpszClassName = AboutWindow::ClassName();
  if (RegisterClassExW(&about_class) == 0) {
    ReportFailure("cannot register the About box's window class" + ErrorSuffix(GetLastError()));
  }
}

}  // namespace

AboutWindow::AboutWindow(HINSTANCE instance, FrmAbout& events) : events_(events) {
  RegisterAboutClass(instance, &AboutWindow::WindowProc);
  const std::wstring caption = Widen(kAboutWindow.caption);
  const HWND hwnd = CreateWindowExW(kAboutExStyle, ClassName(), caption.c_str(), kAboutStyle, 0, 0,
                                    0, 0, nullptr, nullptr, instance, this);
  Attach(ReportIfMissing(hwnd, "the About box"));
  if (hwnd == nullptr) return;
  FollowSystemColours();

  const int dpi = WindowDpi(hwnd);
  const RECT client{0, 0, TwipsToPixels(kAboutWindow.client_width, dpi),
                    TwipsToPixels(kAboutWindow.client_height, dpi)};
  const RECT outer = OuterRectForClient(client, kAboutStyle, kAboutExStyle, dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  std::size_t font_index = 0;
  for (std::size_t i = 0; i < kAboutControls.size(); ++i) {
    const AboutControlSpec& spec = kAboutControls[i];
    const std::wstring text = Widen(spec.text);
    const auto [x, y, width, height] = RectToPixels(spec.place, dpi);
    if (spec.kind == AboutControlKind::kButton) {
      // The id IDOK makes Enter press it through the dialog navigation.
      ok_ = ReportIfMissing(
          CreateWindowExW(0, L"BUTTON", text.c_str(),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, x, y, width,
                          height, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
                          instance, nullptr),
          "the About box's OK button");
      SendMessageW(ok_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                   FALSE);
      continue;
    }
    const DWORD align = spec.align == Align::kCentre  ? SS_CENTER
                        : spec.align == Align::kRight ? SS_RIGHT
                                                      : SS_LEFT;
    const HWND label = ReportIfMissing(
        CreateWindowExW(
            0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_NOPREFIX | align, x,
            y, width, height, hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstLabelId + static_cast<int>(i))),
            instance, nullptr),
        "an About box label");
    if (spec.has_font && font_index < fonts_.size()) {
      fonts_[font_index] = CreateLayoutFont(spec.font, dpi);
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[font_index]), FALSE);
      ++font_index;
    }
  }
}

AboutWindow::~AboutWindow() {
  Close();
  for (HFONT font : fonts_) {
    if (font != nullptr) DeleteObject(font);
  }
  if (background_ != nullptr) DeleteObject(background_);
}

void AboutWindow::FollowSystemColours() {
  colours_ = SystemColours();
  const HBRUSH brush = CreateSolidBrush(ColourRef(colours_.window));
  if (brush == nullptr) {
    ReportFailure("cannot make the About box's background brush" + ErrorSuffix(GetLastError()));
    colours_ = {GetSysColor(COLOR_BTNFACE), kNumberColour, GetSysColor(COLOR_BTNTEXT), true};
  }
  if (background_ != nullptr) DeleteObject(background_);
  background_ = brush;
  if (hwnd() != nullptr) {
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

HBRUSH AboutWindow::Background() const {
  return background_ != nullptr ? background_ : GetSysColorBrush(COLOR_BTNFACE);
}

void AboutWindow::SetVisible(bool visible) {
  Win32Window::SetVisible(visible);
  if (!visible || hwnd() == nullptr) return;
  // A box opened from the tray's menu comes up while another window is active; it takes over.
  SetForegroundWindow(hwnd());
  SetActiveWindow(hwnd());
  if (ok_ != nullptr) SetFocus(ok_);
}

void AboutWindow::Activate() {
  Win32Window::Activate();
  if (ok_ != nullptr && hwnd() != nullptr) SetFocus(ok_);
}

LRESULT CALLBACK AboutWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<AboutWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(hwnd, message, wparam, lparam);
}

LRESULT AboutWindow::Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDOK) {
        events_.Command1_Click();
        return 0;
      }
      // NOTE: the dialog navigation turns Esc into IDCANCEL; OK is not a cancel button, so Esc
      // does nothing.
      if (id == IDCANCEL) return 0;
      const int index = id - kFirstLabelId;
      if (HIWORD(wparam) == STN_CLICKED && index >= 0 &&
          index < static_cast<int>(kAboutControls.size())) {
        const AboutControlSpec& spec = kAboutControls[static_cast<std::size_t>(index)];
        (events_.*AboutClickHandler(spec.id))();
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      pressed_ = true;
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      const bool was_pressed = pressed_;
      pressed_ = false;
      ReleaseCapture();
      RECT client{};
      GetClientRect(hwnd, &client);
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // A click: pressed and released on the box's own surface.
      if (was_pressed && PtInRect(&client, at)) events_.Form_Click();
      return 0;
    }
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return 0;
    // NOTE: left to the system, a static draws the scheme's window text on its button face, two
    // colours from different pairs that a scheme with dark text boxes and light buttons (or the
    // reverse) makes nearly alike.
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, ColourRef(colours_.word));
      SetBkColor(dc, ColourRef(colours_.window));
      return reinterpret_cast<LRESULT>(Background());
    }
    case WM_CTLCOLORBTN:
      // The corners round OK show the box's surface.
      return reinterpret_cast<LRESULT>(Background());
    case WM_ERASEBKGND: {
      RECT area{};
      GetClientRect(hwnd, &area);
      FillRect(reinterpret_cast<HDC>(wparam), &area, Background());
      return 1;
    }
    case WM_SYSCOLORCHANGE:
      FollowSystemColours();
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && ok_ != nullptr) SetFocus(ok_);
      return 0;
    case WM_SETFOCUS:
      // The box itself never keeps the focus: OK is its only control that takes it.
      if (ok_ != nullptr) SetFocus(ok_);
      return 0;
    case WM_CLOSE: {
      // No close button, but the taskbar can still ask; the handler decides (and closes it).
      std::int16_t cancel = 0;
      events_.Form_Unload(cancel);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::unique_ptr<Window> AboutWindowFactory::CreateAboutWindow(FrmAbout& events) {
  return std::make_unique<AboutWindow>(instance_, events);
}

bool AboutDialogMessage(MSG& message) {
  if (message.hwnd == nullptr || message.message < WM_KEYFIRST || message.message > WM_KEYLAST) {
    return false;
  }
  const HWND root = GetAncestor(message.hwnd, GA_ROOT);
  wchar_t name[32] = {};
  if (root == nullptr || GetClassNameW(root, name, 32) == 0) return false;
  if (std::wstring_view(name) != AboutWindow::ClassName()) return false;
  return IsDialogMessageW(root, &message) != FALSE;
}

}  // namespace quorvel
