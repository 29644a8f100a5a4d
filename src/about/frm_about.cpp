// The About box's centring and closing.
#include "about/frm_about.h"

#include <cmath>

namespace quorvel {

int CentredEdge(float screen_extent, float box_extent) {
  const double difference = static_cast<double>(screen_extent) - static_cast<double>(box_extent);
  double rounded = std::round(difference);
  if (std::fabs(difference - std::trunc(difference)) == 0.5) {
    rounded = 2.0 * std::round(difference / 2.0);  // a half goes to the even neighbour
  }
  // Far beyond any screen the result is only clamped; integer division truncates toward zero.
  const double limit = 2'000'000'000.0;
  if (rounded > limit) rounded = limit;
  if (rounded < -limit) rounded = -limit;
  return static_cast<int>(rounded) / 2;
}

FrmAbout::FrmAbout(Screen& screen, WindowFactory& factory)
    : screen_(screen), window_(factory.CreateAboutWindow(*this)) {}

void FrmAbout::Form_Load() {
  const float screen_width = screen_.WidthTwips();
  const float box_width = window_->OuterWidth();
  const float screen_height = screen_.HeightTwips();
  const float box_height = window_->OuterHeight();
  window_->Move(static_cast<float>(CentredEdge(screen_width, box_width)),
                static_cast<float>(CentredEdge(screen_height, box_height)));
}

void FrmAbout::Unload() {
  if (!open_) return;
  open_ = false;
  window_->Close();
}

}  // namespace quorvel
