// frmQuorvel's native window: creation from the layout table, and the translation of its
// messages, its labels' presses, its menu and its tray icon's callbacks into FrmQuorvel's handlers.
#include "platform/win32/main_window.h"

#include <commctrl.h>

#include "platform/win32/debug_output.h"
#include "platform/win32/dpi.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_style.h"

namespace quorvel {

// Opens mnuPopUp by a message to the window, so the menu runs after the handler that asked for
// it has returned, never inside it.
class Win32PopupMenu : public PopupMenu {
 public:
  explicit Win32PopupMenu(HWND owner) : owner_(owner) {}
  void Open() override { PostMessageW(owner_, MainWindow::kOpenMenuMessage, 0, 0); }
  void Open(MenuId default_item) override {
    PostMessageW(owner_, MainWindow::kOpenMenuMessage, 1,
                 static_cast<LPARAM>(MenuCommandId(default_item)));
  }

 private:
  HWND owner_;
};

namespace {

constexpr wchar_t kOwnerClass[] = L"QuorvelOwner";
constexpr UINT kFirstCommandId = 100;
constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED

constexpr DWORD kMainStyle = WindowStyleFor(kQuorvelWindow);
constexpr DWORD kMainExStyle = WindowExStyleFor(kQuorvelWindow);

// The button value the mouse-down handlers expect, or 0 for any other message.
std::int16_t ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return kLeftButton;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return kRightButton;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return kMiddleButton;
    default:
      return 0;
  }
}

// The keys held as the mouse-down handlers take them.
std::int16_t ShiftOf(WPARAM wparam) {
  return MakeShift((wparam & MK_SHIFT) != 0, (wparam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
}

float XTwips(LPARAM lparam, int dpi) {
  return static_cast<float>(PixelsToTwips(static_cast<short>(LOWORD(lparam)), dpi));
}
float YTwips(LPARAM lparam, int dpi) {
  return static_cast<float>(PixelsToTwips(static_cast<short>(HIWORD(lparam)), dpi));
}

// Registers a window class, saying so when the system refuses it.
void Register(const WNDCLASSEXW& window_class) {
  if (RegisterClassExW(&window_class) == 0) {
    ReportFailure("cannot register the window class " + Narrow(window_class.lpszClassName) +
                  ErrorSuffix(GetLastError()));
  }
}

void RegisterClasses(HINSTANCE instance, HICON big_icon, HICON small_icon) {
  WNDCLASSEXW main_class{};
  main_class.cbSize = sizeof(main_class);
  if (!GetClassInfoExW(instance, MainWindow::ClassName(), &main_class)) {
    main_class.cbSize = sizeof(main_class);
    main_class.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
    main_class.hInstance = instance;
    main_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main_class.hIcon = big_icon;
    main_class.hIconSm = small_icon;
    main_class.lpszClassName = MainWindow::ClassName();
    Register(main_class);
  }
  WNDCLASSEXW owner_class{};
  owner_class.cbSize = sizeof(owner_class);
  if (!GetClassInfoExW(instance, kOwnerClass, &owner_class)) {
    owner_class.cbSize = sizeof(owner_class);
    owner_class.lpfnWndProc = DefWindowProcW;
    owner_class.hInstance = instance;
    owner_class.lpszClassName = kOwnerClass;
    Register(owner_class);
  }
}

// True when the program runs under Wine rather than on Windows itself.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HICON LoadIconSized(HINSTANCE instance, int id, int metric) {
  const int size = GetSystemMetrics(metric);
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

// Twips of the client area to a pixel edge at `dpi`.
int Px(int twips, int dpi) {
  return TwipsToPixels(twips, dpi);
}

}  // namespace

UINT MenuCommandId(MenuId id) {
  return kFirstCommandId + static_cast<UINT>(id);
}

MainWindow::MainWindow(HINSTANCE instance, const MainWindowServices& services)
    : instance_(instance), services_(services), factory_(instance) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  big_icon_ = LoadIconSized(instance, QUORVEL_IDI_APP, SM_CXICON);
  small_icon_ = LoadIconSized(instance, QUORVEL_IDI_APP, SM_CXSMICON);
  tray_picture_ = LoadIconSized(instance, QUORVEL_IDI_TRAY, SM_CXSMICON);
  RegisterClasses(instance, big_icon_, small_icon_);
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");

  // NOTE: owned by an invisible window, the window gets no taskbar button yet keeps its normal
  // caption with the minimise button, which WS_EX_TOOLWINDOW would take away.
  owner_ = ReportIfMissing(CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                           nullptr, instance, nullptr),
                           "the window that keeps Quorvel off the taskbar");
  // NOTE: Wine maps an owned window as an X transient, and icewm reports a transient one title
  // bar lower than it places it, so Wine's idea of the window drifts from the screen and clicks
  // on the labels land on nothing. Under Wine the window is owned only once it is on screen.
  own_after_map_ = RunningUnderWine();
  const std::wstring caption = Widen(kQuorvelWindow.caption);
  hwnd_ = ReportIfMissing(
      CreateWindowExW(kMainExStyle, MainWindow::ClassName(), caption.c_str(), kMainStyle,
                      CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, own_after_map_ ? nullptr : owner_,
                      nullptr, instance, nullptr),
      "the main window");
  // Without it the program cannot run; the caller sees hwnd() null and ends.
  if (hwnd_ == nullptr) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::WindowProc));
  if (big_icon_ != nullptr)
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
  if (small_icon_ != nullptr) {
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
  }

  CreateMenu();

  CreateControls();
  Layout(WindowDpi(hwnd_), nullptr);

  window_.Attach(hwnd_);
  for (std::size_t i = 0; i < kLabelCount; ++i) labels_[i].Attach(label_hwnds_[i]);
  mnualwaystop_.Attach(menu_, MenuCommandId(MenuId::kAlwaysTop));
  popup_ = std::make_unique<Win32PopupMenu>(hwnd_);
  clipboard_.Attach(hwnd_);
  tray_.Attach(hwnd_, kTrayMessage, tray_picture_ != nullptr ? tray_picture_ : small_icon_,
               kTrayHostMessage);
  // The taskbar may come up later than we do (a start at log-on); the icon goes on offering
  // itself until it is taken.
  tray_.AddAtStart();

  auto label = [this](LabelId id) -> Label& { return labels_[static_cast<std::size_t>(id)]; };
  form_ = std::make_unique<FrmQuorvel>(QuorvelParts{
      .window = window_,
      .labels = {label(LabelId::kOutputd), label(LabelId::kDays1), label(LabelId::kOutputh),
                 label(LabelId::kHours1), label(LabelId::kOutputm), label(LabelId::kMinutes1),
                 label(LabelId::kOutputs), label(LabelId::kSeconds1)},
      .mnualwaystop = mnualwaystop_,
      .mnuPopUp = *popup_,
      .tray = tray_,
      .clipboard = clipboard_,
      .clock = services_.clock,
      .screen = screen_,
      .store = services_.store,
      .locale = locale_,
      .process = services_.process,
      .factory = factory_,
      .surface = *this,
  });
  if (SetTimer(hwnd_, kTickTimer, kTickMs, nullptr) == 0) {
    ReportFailure("cannot start Timer1: the readout will not refresh" +
                  ErrorSuffix(GetLastError()));
  }
}

void MainWindow::CreateMenu() {
  menu_ = CreatePopupMenu();
  if (menu_ == nullptr) {
    ReportFailure("cannot create mnuPopUp: no menu will open" + ErrorSuffix(GetLastError()));
    return;
  }
  for (const MenuItemSpec& item : kPopUpItems) {
    BOOL added = FALSE;
    if (item.kind == MenuKind::kSeparator) {
      added = AppendMenuW(menu_, MF_SEPARATOR, MenuCommandId(item.id), nullptr);
    } else {
      const std::wstring text = Widen(item.caption);
      const UINT mark = item.checked_at_creation ? MF_CHECKED : MF_UNCHECKED;
      added = AppendMenuW(menu_, MF_STRING | mark, MenuCommandId(item.id), text.c_str());
    }
    if (!added) {
      ReportFailure("cannot add " + std::string(item.name) + " to mnuPopUp" +
                    ErrorSuffix(GetLastError()));
    }
  }
}

MainWindow::~MainWindow() {
  if (hwnd_ != nullptr) {
    KillTimer(hwnd_, kTickTimer);
    KillTimer(hwnd_, Win32TrayIcon::kRetryTimer);
    KillTimer(hwnd_, kRemapTimer);
  }
  form_.reset();
  tray_.SetIconVisible(false);
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (owner_ != nullptr) DestroyWindow(owner_);
  if (menu_ != nullptr) DestroyMenu(menu_);
  if (font_ != nullptr) DeleteObject(font_);
  for (HICON icon : {big_icon_, small_icon_, tray_picture_}) {
    if (icon != nullptr) DestroyIcon(icon);
  }
}

void MainWindow::Start() {
  if (form_ != nullptr) form_->Start();
}

void MainWindow::AnswerLaterStarts() {
  started_again_ = StartedAgainMessage();
}

void MainWindow::CreateControls() {
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    const LabelSpec& spec = kReadoutLabels[i];
    const DWORD align = spec.align == Align::kRight ? SS_RIGHT : SS_LEFT;
    const std::wstring text = Widen(spec.design_text);
    // NOTE: SS_NOTIFY, or a static answers HTTRANSPARENT and its presses go to what lies beneath.
    label_hwnds_[i] = ReportIfMissing(
        CreateWindowExW(0, L"STATIC", text.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOTIFY | SS_NOPREFIX | align,
                        0, 0, 0, 0, hwnd_, nullptr, instance_, nullptr),
        "a readout label");
    if (label_hwnds_[i] != nullptr && !SetWindowSubclass(label_hwnds_[i], &MainWindow::LabelProc, i,
                                                         reinterpret_cast<DWORD_PTR>(this))) {
      ReportFailure("cannot take the presses on " + std::string(spec.name) +
                    ": a right-press there opens no menu");
    }
  }
  frame_ = ReportIfMissing(
      CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0,
                      0, 0, 0, hwnd_, nullptr, instance_, nullptr),
      "the readout's frame");
  if (frame_ != nullptr &&
      !SetWindowSubclass(frame_, &MainWindow::FrameProc, 0, reinterpret_cast<DWORD_PTR>(this)))
    ReportFailure("cannot take the presses on Frame1: a press there may open the menu");
  // NOTE: Frame1 goes below the labels explicitly: where a new child lands in the Z order differs
  // between systems, and a frame on top would take every press meant for a label.
  SetWindowPos(frame_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::Layout(int dpi, const RECT* suggested) {
  if (font_dpi_ != dpi) {
    const HFONT font = CreateLayoutFont(kReadoutFont, dpi);
    for (HWND label : label_hwnds_)
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
    font_dpi_ = dpi;
  }

  const SIZE size = OuterSize(dpi);
  const int client_left = Px(kQuorvelWindow.client_left, dpi);
  const int client_top = Px(kQuorvelWindow.client_top, dpi);
  const RECT outer = OuterRectForClient(RECT{client_left, client_top, client_left, client_top},
                                        kMainStyle, kMainExStyle, dpi);
  const int left = suggested != nullptr ? suggested->left : outer.left;
  const int top = suggested != nullptr ? suggested->top : outer.top;
  placing_ = true;
  SetWindowPos(hwnd_, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  placing_ = false;
  PlaceControls(dpi);
}

SIZE MainWindow::OuterSize(int dpi) const {
  const RECT client{0, 0, Px(geometry_.client_width, dpi), Px(kQuorvelWindow.client_height, dpi)};
  const RECT outer = OuterRectForClient(client, kMainStyle, kMainExStyle, dpi);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

void MainWindow::PlaceControls(int dpi) {
  const Rect& f = geometry_.frame;
  const PixelRect frame = RectToPixels(f, dpi);
  SetWindowPos(frame_, nullptr, frame.left, frame.top, frame.width, frame.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    const Rect& p = geometry_.labels[i];
    // The labels are the window's children, beside Frame1, so their places start at its corner.
    const PixelRect label = RectToPixels({f.left + p.left, f.top + p.top, p.width, p.height}, dpi);
    SetWindowPos(label_hwnds_[i], nullptr, label.left, label.top, label.width, label.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // NOTE: the window clips its children, so invalidating it alone leaves a label that grew
  // showing its old text beside the new; every child is repainted whole.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::ApplyGeometry(const ReadoutGeometry& layout) {
  geometry_ = layout;
  const int dpi = font_dpi_;  // the dpi the window is laid out for now
  const SIZE size = OuterSize(dpi);
  if (IsIconic(hwnd_)) {
    // A minimised window takes its new size in the place it is restored to.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(hwnd_, &placement)) {
      placement.rcNormalPosition.right = placement.rcNormalPosition.left + size.cx;
      placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + size.cy;
      placement.flags = 0;
      placement.showCmd = IsWindowVisible(hwnd_) ? SW_SHOWMINNOACTIVE : SW_HIDE;
      SetWindowPlacement(hwnd_, &placement);
    }
  } else {
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PlaceControls(dpi);
}

void MainWindow::OpenMenu(bool with_default, UINT default_id) {
  if (menu_open_ || form_->Ended()) return;
  SetMenuDefaultItem(menu_, with_default ? default_id : static_cast<UINT>(-1), FALSE);
  POINT at{};
  GetCursorPos(&at);
  // NOTE: the window must be foreground before TrackPopupMenu, or a menu opened from the tray
  // stays open when the user clicks away.
  SetForegroundWindow(hwnd_);
  menu_open_ = true;
  // NOTE: without TPM_RETURNCMD the chosen item arrives as a posted WM_COMMAND, so its handler
  // runs from the message loop, after this one, and never inside the menu's own loop.
  TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, hwnd_,
                 nullptr);
  menu_open_ = false;
  // NOTE: a message after the menu lets the next tray menu open and close normally.
  PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void MainWindow::OnTimer(UINT_PTR id) {
  if (id == kTickTimer) {
    form_->Timer1_Timer();
  } else if (id == Win32TrayIcon::kRetryTimer) {
    tray_.OnRetryTimer();
  } else if (id == kRemapTimer) {
    KillTimer(hwnd_, kRemapTimer);
    MapAnew();
  }
}

void MainWindow::MapAnew() {
  if (form_->Ended() || !IsWindowVisible(hwnd_) || IsIconic(hwnd_)) return;
  mapped_anew_at_ = GetTickCount64();
  const bool active = GetForegroundWindow() == hwnd_;
  ShowWindow(hwnd_, SW_HIDE);
  ShowWindow(hwnd_, active ? SW_SHOW : SW_SHOWNA);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->form_ == nullptr)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    tray_.OnTaskbarCreated();
    return 0;
  }
  // NOTE: answered here rather than in a comctl32 subclass of the window: under Wine that
  // subclass added five wake-ups a second to the idle program.
  if (message == started_again_ && started_again_ != 0) return AnswerStartedAgain(*form_);
  if (const std::int16_t button = ButtonOf(message)) {
    const int dpi = WindowDpi(hwnd_);
    form_->Form_MouseDown(button, ShiftOf(wparam), XTwips(lparam, dpi), YTwips(lparam, dpi));
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      OnTimer(wparam);
      return 0;
    case WM_SIZE:
      form_->Form_Resize();
      return 0;
    case WM_SHOWWINDOW:
      // Shown by a ShowWindow call (not along with an owner): mapped unowned, see the constructor.
      if (own_after_map_ && wparam != FALSE && lparam == 0) {
        SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, 0);
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      // WM_SIZE and WM_MOVE come from the default handling; the owner is handed back after it.
      const LRESULT result = DefWindowProcW(hwnd_, message, wparam, lparam);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (own_after_map_ && (pos->flags & SWP_SHOWWINDOW) != 0) {
        SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_));
        // NOTE: Wine tells the window manager of the new owner (no taskbar button) only when the
        // frame is said to have changed.
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      }
      // NOTE: a window manager that starts while the window is on screen (a restart, or another
      // one replacing it) takes the window over as the owned one it is by then, and icewm reports
      // a transient one title bar lower than it stands: Wine's idea of the window drifts, and
      // presses on it land on nothing. The move it reports is the only sign the window gets, so
      // a move from outside (not one of ours) maps the window anew, unowned as at its first map,
      // once the moves have settled; the window manager's answer to that is let pass.
      const bool moved_from_outside =
          !placing_ && !window_.Placing() &&
          (pos->flags & (SWP_NOMOVE | SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0;
      if (own_after_map_ && moved_from_outside && IsWindowVisible(hwnd_) && !IsIconic(hwnd_) &&
          GetTickCount64() - mapped_anew_at_ > kRemapDelayMs) {
        SetTimer(hwnd_, kRemapTimer, kRemapDelayMs, nullptr);
      }
      return result;
    }
    case WM_CTLCOLORSTATIC: {
      const auto control = reinterpret_cast<HWND>(lparam);
      for (std::size_t i = 0; i < kLabelCount; ++i) {
        if (label_hwnds_[i] != control) continue;
        const auto dc = reinterpret_cast<HDC>(wparam);
        const Colour number = kNumberColour;
        SetTextColor(dc, kReadoutLabels[i].kind == LabelKind::kNumber
                             ? RGB(Red(number), Green(number), Blue(number))
                             : GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // A system colour brush: owned by the system, nothing to create or free per paint.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == 0 && lparam == 0) {
        for (const MenuItemSpec& item : kPopUpItems) {
          if (MenuCommandId(item.id) != LOWORD(wparam)) continue;
          if (const ClickHandler handler = MenuClickHandler(item.id)) (form_.get()->*handler)();
          return 0;
        }
      }
      break;
    case kTrayMessage:
      // Each click is reported once: the right button on release, the left on a double-click.
      if (LOWORD(lparam) == WM_RBUTTONUP) {
        form_->TrayIcon1_RightClick();
      } else if (LOWORD(lparam) == WM_LBUTTONDBLCLK) {
        form_->TrayIcon1_LeftDoubleClick();
      }
      return 0;
    case kTrayHostMessage:
      form_->TrayIcon1_HostChanged();
      return 0;
    case kOpenMenuMessage:
      OpenMenu(wparam != 0, static_cast<UINT>(lparam));
      return 0;
    case WM_CLOSE: {
      std::int16_t cancel = 0;
      form_->Form_Unload(cancel);
      return 0;  // never DefWindowProc: the shutdown ends the process, the window is not destroyed
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // A cancelled log-off leaves us running. A session that really ends gets the settings saved
      // and the icon withdrawn, then ends the process itself once we have answered.
      // NOTE: never ExitProcess inside this message: an exit from within it can stall, and the
      // session then waits on an answer that never comes (under Wine, until the user confirms
      // that the program is not responding).
      if (wparam != FALSE) form_->EndSession();
      return 0;
    case kDpiChangedMessage:
      Layout(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK MainWindow::LabelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self_ref) {
  auto* self = reinterpret_cast<MainWindow*>(self_ref);
  if (const std::int16_t button = ButtonOf(message)) {
    if (self->form_ != nullptr && id < kLabelCount) {
      const int dpi = WindowDpi(hwnd);
      const MouseDownHandler handler = kLabelMouseDown[id].handler;
      (self->form_.get()->*handler)(button, ShiftOf(wparam), XTwips(lparam, dpi),
                                    YTwips(lparam, dpi));
    }
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &MainWindow::LabelProc, id);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK MainWindow::FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR) {
  // NOTE: a group box answers HTTRANSPARENT, which would hand a press on Frame1's surface to the
  // window and open the menu; Frame1 takes the press itself and does nothing with it.
  if (message == WM_NCHITTEST) return HTCLIENT;
  if (message == WM_ERASEBKGND) {
    // The window clips its children, so nobody else paints the gaps between the labels.
    RECT area{};
    GetClientRect(hwnd, &area);
    FillRect(reinterpret_cast<HDC>(wparam), &area, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  if (message == WM_PAINT || message == WM_PRINTCLIENT) {
    // NOTE: a group box draws its top line half its font's height below its own top, which would
    // put a line across the window; Frame1's border runs along its own edges, so with Frame1
    // standing above the client area only its sides and bottom show.
    PAINTSTRUCT paint{};
    const HDC dc = message == WM_PAINT ? BeginPaint(hwnd, &paint) : reinterpret_cast<HDC>(wparam);
    RECT area{};
    GetClientRect(hwnd, &area);
    DrawEdge(dc, &area, EDGE_ETCHED, BF_RECT);
    if (message == WM_PAINT) EndPaint(hwnd, &paint);
    return 0;
  }
  if (ButtonOf(message) != 0 || message == WM_LBUTTONUP || message == WM_RBUTTONUP ||
      message == WM_MBUTTONUP) {
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &MainWindow::FrameProc, id);
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

void DispatchOne(MSG& message) {
  if (AboutDialogMessage(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int RunMessageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchOne(message);
  return static_cast<int>(message.wParam);
}

}  // namespace quorvel
