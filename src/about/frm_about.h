// frmAbout: the small modeless box with the program's name, version and credit line.
#pragma once

#include <cstdint>
#include <memory>

#include "about/layout.h"
#include "platform/platform.h"

namespace quorvel {

// One edge of a centred box: the difference rounded half-to-even, then halved toward zero.
int CentredEdge(float screen_extent, float box_extent);

class FrmAbout {
 public:
  // Creates the box's native window; it is not shown until the caller shows it.
  FrmAbout(Screen& screen, WindowFactory& factory);

  // Centres the box on the whole primary screen.
  void Form_Load();

  // Each closes the box and discards it.
  void Command1_Click() { Unload(); }
  void Form_Click() { Unload(); }
  void Label1_Click() { Unload(); }
  void Label2_Click() { Unload(); }
  void Label3_Click() { Unload(); }
  // The window manager closes the box (from its taskbar entry or a key of its own, since the box
  // has no close button): it closes the way a click closes it, and the next About opens afresh.
  void Form_Unload(std::int16_t& cancel) {
    cancel = 0;
    Unload();
  }

  bool IsOpen() const { return open_; }
  Window& window() { return *window_; }

 private:
  void Unload();

  Screen& screen_;
  std::unique_ptr<Window> window_;
  bool open_ = true;
};

// The click handler of each control, for a backend to forward a click to.
constexpr void (FrmAbout::*AboutClickHandler(AboutControlId id))() {
  switch (id) {
    case AboutControlId::kLabel1:
      return &FrmAbout::Label1_Click;
    case AboutControlId::kLabel2:
      return &FrmAbout::Label2_Click;
    case AboutControlId::kLabel3:
      return &FrmAbout::Label3_Click;
    case AboutControlId::kCommand1:
      break;
  }
  return &FrmAbout::Command1_Click;
}

}  // namespace quorvel
