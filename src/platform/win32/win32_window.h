// A top-level window as the handlers see it: its state, visibility, place and size in twips.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

// A top-level window; edges and sizes are twips of its outer frame at the window's DPI.
class Win32Window : public Window {
 public:
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND hwnd() const { return hwnd_; }
  // True while one of our calls moves the window, shows it or changes its state.
  bool Placing() const { return placing_; }

  WindowState State() const override;
  void SetState(WindowState state) override;
  void SetVisible(bool visible) override;
  float Top() const override;
  float Left() const override;
  void Move(std::optional<float> left, std::optional<float> top) override;
  bool PositionKnown() const override { return true; }
  float MaxEdgeTwips() const override;
  float OuterWidth() const override;
  float OuterHeight() const override;
  void SetTopmost(bool topmost) override;
  void SetTaskbarButton(bool shown) override;
  void Activate() override;
  void Close() override;

 private:
  // The outer rectangle in screen pixels that the window has, or will have when it is restored.
  RECT NormalRect() const;
  void MoveTo(int left_px, int top_px);

  HWND hwnd_ = nullptr;
  bool placing_ = false;
};

}  // namespace quorvel
