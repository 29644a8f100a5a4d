// frmQuorvel's size and its controls' places and font at the window's DPI, from the layout table.
#include "platform/win32/main_window.h"

#include "platform/win32/dpi.h"

namespace quorvel {

namespace {

// Twips of the client area to a pixel edge at `dpi`.
int Px(int twips, int dpi) {
  return TwipsToPixels(twips, dpi);
}

}  // namespace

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
    // NOTE: a minimised window's rectangle is its icon's; it takes its new size in the place it
    // is restored to, kept in its placement record.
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

}  // namespace quorvel
