// frmQuorvel's native window made: its classes, icons, owner, controls, menu, timer and tray icon,
// and the FrmQuorvel they are handed to; and taken down again.
#include "platform/win32/main_window.h"

#include <commctrl.h>

#include "platform/win32/debug_output.h"
#include "platform/win32/dpi.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_popup_menu.h"
#include "platform/win32/window_classes.h"

namespace quorvel {

namespace {

// Icon `id` at `size` pixels square: the group's own picture of that size, or a larger one scaled
// down (never a smaller one stretched) where it has none.
HICON LoadIconSized(HINSTANCE instance, int id, int size) {
  using ScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  static const auto scale_down = [] {
    const HMODULE comctl32 = GetModuleHandleW(L"comctl32.dll");
    return comctl32 == nullptr ? nullptr
                               : reinterpret_cast<ScaleDownFn>(reinterpret_cast<void (*)()>(
                                     GetProcAddress(comctl32, "LoadIconWithScaleDown")));
  }();
  HICON icon = nullptr;
  if (scale_down != nullptr &&
      SUCCEEDED(scale_down(instance, MAKEINTRESOURCEW(id), size, size, &icon))) {
    return icon;
  }
  // Without common controls 6: LoadImage picks the nearest size and stretches it.
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, const MainWindowServices& services)
    : instance_(instance), services_(services), factory_(instance) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  big_icon_ = LoadIconSized(instance, QUORVEL_IDI_APP, GetSystemMetrics(SM_CXICON));
  small_icon_ = LoadIconSized(instance, QUORVEL_IDI_APP, GetSystemMetrics(SM_CXSMICON));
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
  ChooseIcons(WindowDpi(hwnd_));

  CreateMenu();

  CreateControls();
  Layout(WindowDpi(hwnd_), nullptr);

  window_.Attach(hwnd_);
  for (std::size_t i = 0; i < kLabelCount; ++i) labels_[i].Attach(label_hwnds_[i]);
  mnualwaystop_.Attach(menu_, MenuCommandId(MenuId::kAlwaysTop));
  popup_ = std::make_unique<Win32PopupMenu>(hwnd_);
  clipboard_.Attach(hwnd_);
  tray_.Attach(hwnd_, kTrayMessage,
               tray_picture_.icon != nullptr ? tray_picture_.icon : small_icon_, kTrayHostMessage);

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
}

MainWindow::~MainWindow() {
  if (hwnd_ != nullptr) {
    KillTimer(hwnd_, kTickTimer);
    KillTimer(hwnd_, Win32TrayIcon::kRetryTimer);
    KillTimer(hwnd_, Win32TrayIcon::kRepaintTimer);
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
  if (background_ != nullptr) DeleteObject(background_);
  for (HICON icon :
       {big_icon_, small_icon_, window_big_.icon, window_small_.icon, tray_picture_.icon}) {
    if (icon != nullptr) DestroyIcon(icon);
  }
}

void MainWindow::ChooseIcons(int dpi) {
  // Loads `id` at `size` into `held` unless it holds that size already; true when it changed,
  // with the picture it held before in `old`, to be destroyed once nothing shows it. One that
  // cannot be loaded leaves the picture shown so far.
  auto reload = [this](int id, int size, SizedIcon& held, HICON& old) {
    old = nullptr;
    if (held.icon != nullptr && held.size == size) return false;
    const HICON loaded = LoadIconSized(instance_, id, size);
    if (loaded == nullptr) return false;
    old = held.icon;
    held = {loaded, size};
    return true;
  };
  HICON old = nullptr;
  if (reload(QUORVEL_IDI_APP, MetricForDpi(SM_CXICON, dpi), window_big_, old)) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window_big_.icon));
    if (old != nullptr) DestroyIcon(old);
  }
  if (reload(QUORVEL_IDI_APP, MetricForDpi(SM_CXSMICON, dpi), window_small_, old)) {
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window_small_.icon));
    if (old != nullptr) DestroyIcon(old);
  }
  // NOTE: the notification area is drawn at the system's DPI (the primary monitor's at log-on),
  // whichever monitor the window stands on.
  if (reload(QUORVEL_IDI_TRAY, MetricForDpi(SM_CXSMICON, SystemDpi()), tray_picture_, old)) {
    tray_.SetPicture(tray_picture_.icon);
    if (old != nullptr) DestroyIcon(old);
  }
}

void MainWindow::Start() {
  if (form_ == nullptr) return;
  form_->Start();
  // The taskbar may come up later than we do (a start at log-on); the icon goes on offering
  // itself until it is taken, and the window learns when it is.
  tray_.TryAdd();
  if (SetTimer(hwnd_, kTickTimer, kTimer1IntervalMs, nullptr) == 0) {
    ReportFailure("cannot start Timer1: the readout will not refresh" +
                  ErrorSuffix(GetLastError()));
  }
}

void MainWindow::AnswerLaterStarts() {
  started_again_ = StartedAgainMessage();
}

void MainWindow::CreateControls() {
  FollowSystemColours();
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

}  // namespace quorvel
