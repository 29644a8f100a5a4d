// The Win32 window styles that a layout table's window asks for, so both windows take their
// border, title-bar buttons and taskbar button from the same table the other backend reads.
#pragma once

#include "layout/layout.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

// A fixed single border is a caption and a thin frame with no sizing border.
constexpr DWORD WindowStyleFor(const WindowSpec& spec) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  if (!spec.fixed_border) style |= WS_THICKFRAME;
  if (spec.control_box) style |= WS_SYSMENU;
  if (spec.min_button) style |= WS_MINIMIZEBOX;
  if (spec.max_button) style |= WS_MAXIMIZEBOX;
  return style;
}

// A window that wants a taskbar button says so, whatever its owner would otherwise decide.
constexpr DWORD WindowExStyleFor(const WindowSpec& spec) {
  return spec.taskbar_button ? WS_EX_APPWINDOW : 0;
}

}  // namespace quorvel
