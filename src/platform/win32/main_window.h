// frmQuorvel on Win32: the native window with Frame1, the eight labels, Timer1, TrayIcon1 and
// mnuPopUp, built from the core's layout table, with every native event forwarded to FrmQuorvel.
#pragma once

#include <array>
#include <memory>

#include "mainwindow/contrast.h"
#include "mainwindow/frm_quorvel.h"
#include "platform/win32/about_window.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_label.h"
#include "platform/win32/win32_locale.h"
#include "platform/win32/win32_menu_item.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_screen.h"
#include "platform/win32/win32_tray_icon.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/window_style.h"

namespace quorvel {

// What the program is given from outside the window: tests pass their own.
struct MainWindowServices {
  SettingsStore& store;
  Process& process;
  Clock& clock;
};

class Win32PopupMenu;

class MainWindow : public ReadoutSurface {
 public:
  static constexpr UINT kTrayMessage = WM_APP + 1;
  static constexpr UINT kOpenMenuMessage = WM_APP + 2;
  static constexpr UINT kTrayHostMessage = WM_APP + 3;
  static constexpr UINT_PTR kTickTimer = 1;
  // Under Wine, once a window manager's moves of the window have settled for this long, the
  // window is mapped anew (see Handle).
  static constexpr UINT_PTR kRemapTimer = 3;
  static constexpr UINT kRemapDelayMs = 500;

  MainWindow(HINSTANCE instance, const MainWindowServices& services);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow() override;

  // The program's start, in the order both backends keep: Form_Load and the window shown unless
  // it starts in the tray, then the tray icon offered, then Timer1 started.
  void Start();
  // From now on a later start of the program brings this window back (single_instance.h).
  void AnswerLaterStarts();

  // The window class of frmQuorvel, for other programs to find the window by.
  static const wchar_t* ClassName() { return L"QuorvelMain"; }

  FrmQuorvel& form() { return *form_; }
  HWND hwnd() const { return hwnd_; }
  HWND frame() const { return frame_; }
  HWND label(LabelId id) const { return label_hwnds_[static_cast<std::size_t>(id)]; }
  HMENU menu() const { return menu_; }
  Win32TrayIcon& tray() { return tray_; }

  // Resizes the client area and places Frame1 and the labels; the outer top-left corner stays.
  void ApplyGeometry(const ReadoutGeometry& layout) override;

 private:
  static constexpr DWORD kMainStyle = WindowStyleFor(kQuorvelWindow);
  static constexpr DWORD kMainExStyle = WindowExStyleFor(kQuorvelWindow);

  // True when the program runs under Wine rather than on Windows itself.
  static bool RunningUnderWine();

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  void CreateControls();
  // mnuPopUp with its items from the layout table.
  void CreateMenu();
  // Sizes and places the window, Frame1 and the labels, with fonts, for `dpi`; at the designed
  // place, or with the outer top-left corner at `suggested`'s.
  void Layout(int dpi, const RECT* suggested);
  // Places Frame1 and the labels within the client area for `dpi`.
  void PlaceControls(int dpi);
  // The outer size in pixels of a window whose client area is the readout's.
  SIZE OuterSize(int dpi) const;
  void OpenMenu(bool with_default, UINT default_id);
  void OnTimer(UINT_PTR id);
  // Under Wine the owner is let go as the window is mapped and attached again once it is on
  // screen; a move from outside maps it anew.
  void OnShowWindow(WPARAM wparam, LPARAM lparam);
  LRESULT OnWindowPosChanged(WPARAM wparam, LPARAM lparam);
  // The text and background colours of a readout label, and the brush that paints it; 0 for any
  // other control.
  LRESULT LabelColours(HDC dc, HWND control);
  // Takes the system's button colours, through the core's rule, as the readout's colours, and
  // redraws the window in them.
  void FollowSystemColours();
  // The brush of the readout's background.
  HBRUSH Background() const;
  // The window's big and small icons drawn for `dpi`, and the tray's for the taskbar's DPI,
  // each loaded again only when its size changes.
  void ChooseIcons(int dpi);
  // Hides the window and shows it again where it stands, so a window manager takes it as it
  // took it at its first map.
  void MapAnew();

  HINSTANCE instance_;
  MainWindowServices services_;
  HWND owner_ = nullptr;        // never shown: owning the window keeps it off the taskbar
  bool own_after_map_ = false;  // the owner is attached each time the window is on screen
  bool placing_ = false;        // true while the window is placed by us, not by anyone else
  ULONGLONG mapped_anew_at_ = 0;
  HWND hwnd_ = nullptr;
  HWND frame_ = nullptr;
  std::array<HWND, kLabelCount> label_hwnds_{};
  HFONT font_ = nullptr;
  ReadoutColours colours_{};
  HBRUSH background_ = nullptr;  // of colours_.window, made anew when the system colours change
  int font_dpi_ = 0;
  HMENU menu_ = nullptr;
  HICON big_icon_ = nullptr;    // the window class's, at the system DPI
  HICON small_icon_ = nullptr;  // the window class's, at the system DPI
  // An icon picture loaded at one size, and that size.
  struct SizedIcon {
    HICON icon = nullptr;
    int size = 0;
  };
  SizedIcon window_big_;
  SizedIcon window_small_;
  SizedIcon tray_picture_;
  UINT taskbar_created_ = 0;
  UINT started_again_ = 0;  // none until the start-up has run
  ReadoutGeometry geometry_ = ReadoutGeometryFor(kDesignedDayDigits);

  std::array<Win32Label, kLabelCount> labels_;
  Win32Window window_;
  Win32MenuItem mnualwaystop_;
  std::unique_ptr<Win32PopupMenu> popup_;
  Win32TrayIcon tray_;
  Win32Clipboard clipboard_;
  Win32Screen screen_;
  Win32Locale locale_;
  AboutWindowFactory factory_;
  std::unique_ptr<FrmQuorvel> form_;
};

// The menu command id of each popup item.
UINT MenuCommandId(MenuId id);

}  // namespace quorvel
