// frmAbout on Win32: the box built from the core's layout table, its clicks forwarded to FrmAbout.
#pragma once

#include <array>

#include "about/frm_about.h"
#include "mainwindow/contrast.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_window.h"

namespace quorvel {

class AboutWindow : public Win32Window {
 public:
  AboutWindow(HINSTANCE instance, FrmAbout& events);
  AboutWindow(const AboutWindow&) = delete;
  AboutWindow& operator=(const AboutWindow&) = delete;
  ~AboutWindow() override;

  // Shown or brought back, the box gives OK the keyboard focus.
  void SetVisible(bool visible) override;
  void Activate() override;

  // The window class of every About box, for the message loop to recognise one.
  static const wchar_t* ClassName() { return L"QuorvelAbout"; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Takes the colours of the readout's rule under the scheme now in force, and repaints.
  void FollowSystemColours();
  HBRUSH Background() const;

  FrmAbout& events_;
  std::array<HFONT, 3> fonts_{};
  HWND ok_ = nullptr;
  bool pressed_ = false;  // the left button went down on the box's own surface
  ReadoutColours colours_{};
  HBRUSH background_ = nullptr;  // of colours_.window, made anew when the system colours change
};

class AboutWindowFactory : public WindowFactory {
 public:
  explicit AboutWindowFactory(HINSTANCE instance) : instance_(instance) {}
  std::unique_ptr<Window> CreateAboutWindow(FrmAbout& events) override;

 private:
  HINSTANCE instance_;
};

// Gives keyboard input of an About box to its dialog navigation (Enter, Space, Tab); true when
// the message was handled there.
bool AboutDialogMessage(MSG& message);

}  // namespace quorvel
