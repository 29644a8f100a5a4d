// The small platform objects of the Windows backend: labels, windows, the menu item's check mark,
// the clipboard, the clock, the screen, the locale and the process.
#pragma once

#include <string>

#include "layout/layout.h"
#include "platform/platform.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

// A font of the layout tables at `dpi`; the caller deletes it.
HFONT CreateLayoutFont(const Font& font, int dpi);

// Reports that a window the program needs could not be made; gives `hwnd` back, so a creation
// can be checked where it is written.
HWND ReportIfMissing(HWND hwnd, const char* what);

class Win32Label : public Label {
 public:
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  void SetCaption(std::string_view text) override;

 private:
  HWND hwnd_ = nullptr;
  std::wstring shown_;    // what the control shows now
  std::wstring scratch_;  // conversion buffer, kept so a tick allocates nothing
};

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
  void Move(float left, float top) override;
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

class Win32MenuItem : public MenuItem {
 public:
  void Attach(HMENU menu, UINT id) {
    menu_ = menu;
    id_ = id;
  }
  bool Checked() const override;
  void SetChecked(bool checked) override;

 private:
  HMENU menu_ = nullptr;
  UINT id_ = 0;
};

class Win32Clipboard : public Clipboard {
 public:
  // How often, and how far apart, opening the clipboard is tried while another program holds it.
  static constexpr int kOpenAttempts = 10;
  static constexpr DWORD kOpenRetryMs = 20;

  void Attach(HWND owner) { owner_ = owner; }
  void SetText(std::string_view text) override;

 private:
  HWND owner_ = nullptr;
};

class Win32Clock : public Clock {
 public:
  std::uint64_t MillisecondsSinceStart() override { return GetTickCount64(); }
};

class Win32Screen : public Screen {
 public:
  float WidthTwips() const override;
  float HeightTwips() const override;
};

class Win32Locale : public Locale {
 public:
  std::string DecimalSeparator() const override;
};

// Ends the program with status 1 when a setting could not be saved, as the Linux program does.
class Win32Process : public Process {
 public:
  explicit Win32Process(const RegistrySettingsStore& store) : store_(store) {}
  void EndNow() override { ExitProcess(store_.WriteFailed() ? 1 : 0); }

 private:
  const RegistrySettingsStore& store_;
};

}  // namespace quorvel
