// What this program asks of the X server about its own top-level windows: EWMH states (above
// others, no taskbar button), since Qt only offers them through window flags and changing flags
// re-creates the window; the frame extents; the place.
#pragma once

#include <cstdint>

namespace quorvel::x11 {

// True when the application runs on the X11 platform plugin (natively or through XWayland).
bool Available();

// True once the connection to the X server has broken (the server is gone): nothing can be
// asked of it any more.
bool ConnectionLost();

// Adds or removes one _NET_WM_STATE atom of a top-level window. A mapped window asks the window
// manager (a client message to the root window); an unmapped one carries it in its own property,
// which the window manager reads when the window is mapped.
void SetState(std::uintptr_t window, const char* state_atom, bool on, bool mapped);

// Whether the window's _NET_WM_STATE holds one atom, asked of the X server.
bool HasState(std::uintptr_t window, const char* state_atom);

// The widths of the frame the window manager puts around a window: left, right, top, bottom.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The window's _NET_FRAME_EXTENTS; false when there are none yet. Where they are missing the
// window manager is asked for them, without waiting for an answer.
bool ReadFrameExtents(std::uintptr_t window, FrameExtents& extents);

// Where the window's client area stands on the screen, asked of the X server itself.
bool ReadClientOrigin(std::uintptr_t window, int& x, int& y);

// Asks for a mapped window's frame with its outer top-left corner at (x, y) on the screen, in
// device pixels, `frame` being the frame around it; a place beyond the X protocol's 16-bit
// coordinates is held at its end.
void MoveWindow(std::uintptr_t window, int x, int y, const FrameExtents& frame);

inline constexpr const char* kAbove = "_NET_WM_STATE_ABOVE";
inline constexpr const char* kSkipTaskbar = "_NET_WM_STATE_SKIP_TASKBAR";
inline constexpr const char* kHidden = "_NET_WM_STATE_HIDDEN";

}  // namespace quorvel::x11
