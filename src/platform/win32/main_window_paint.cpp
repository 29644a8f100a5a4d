// What frmQuorvel paints itself: the readout labels' colours and Frame1's border and background.
#include "platform/win32/main_window.h"

#include <commctrl.h>

#include "platform/win32/debug_output.h"
#include "platform/win32/mouse_message.h"
#include "platform/win32/system_colours.h"

namespace quorvel {

LRESULT MainWindow::LabelColours(HDC dc, HWND control) {
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    if (label_hwnds_[i] != control) continue;
    SetTextColor(dc, ColourRef(kReadoutLabels[i].kind == LabelKind::kNumber ? colours_.number
                                                                            : colours_.word));
    SetBkColor(dc, ColourRef(colours_.window));
    // Made once per change of the system colours: nothing to create or free per paint.
    return reinterpret_cast<LRESULT>(Background());
  }
  return 0;
}

void MainWindow::FollowSystemColours() {
  colours_ = SystemColours();
  const HBRUSH brush = CreateSolidBrush(ColourRef(colours_.window));
  if (brush == nullptr) {
    ReportFailure("cannot make the readout's background brush" + ErrorSuffix(GetLastError()));
    colours_ = {GetSysColor(COLOR_BTNFACE), kNumberColour, GetSysColor(COLOR_BTNTEXT), true};
  }
  if (background_ != nullptr) DeleteObject(background_);
  background_ = brush;
  if (hwnd_ != nullptr) {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

HBRUSH MainWindow::Background() const {
  return background_ != nullptr ? background_ : GetSysColorBrush(COLOR_BTNFACE);
}

LRESULT CALLBACK MainWindow::FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self_ref) {
  // NOTE: a group box answers HTTRANSPARENT, which would hand a press on Frame1's surface to the
  // window and open the menu; Frame1 takes the press itself and does nothing with it.
  if (message == WM_NCHITTEST) return HTCLIENT;
  if (message == WM_ERASEBKGND) {
    // The window clips its children, so nobody else paints the gaps between the labels.
    RECT area{};
    GetClientRect(hwnd, &area);
    FillRect(reinterpret_cast<HDC>(wparam), &area,
             reinterpret_cast<const MainWindow*>(self_ref)->Background());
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

}  // namespace quorvel
