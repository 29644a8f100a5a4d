// frmAbout as data: the window and its four controls, in twips.
#pragma once

#include <array>
#include <string_view>

#include "layout/layout.h"

namespace quorvel {

inline constexpr WindowSpec kAboutWindow{
    .caption = "About...",
    .client_width = 2505,
    .client_height = 1545,
    .client_left = 0,  // placed by centring when it opens
    .client_top = 0,
    .fixed_border = true,
    .control_box = false,
    .min_button = false,
    .max_button = false,
    .taskbar_button = true,
};

enum class AboutControlId { kLabel1, kLabel3, kLabel2, kCommand1 };
enum class AboutControlKind { kLabel, kButton };

// No tab order is kept: the OK button is the only control of the box that takes the focus.
struct AboutControlSpec {
  AboutControlId id;
  std::string_view name;
  AboutControlKind kind;
  std::string_view text;
  Rect place;
  Align align;
  // Only the labels set a font; the button keeps the window's default one.
  bool has_font;
  Font font;
};

inline constexpr std::string_view kAboutVersionText = "Version 1.2b";
inline constexpr std::string_view kAboutCreditText = "by the Quorvel developers";

inline constexpr std::array<AboutControlSpec, 4> kAboutControls{{
    {AboutControlId::kLabel1,
     "Label1",
     AboutControlKind::kLabel,
     "Quorvel",
     {120, 60, 2295, 555},
     Align::kCentre,
     true,
     {"Arial", 21.75, 700, false, false, false, 0}},
    {AboutControlId::kLabel3,
     "Label3",
     AboutControlKind::kLabel,
     kAboutVersionText,
     {120, 660, 2295, 195},
     Align::kCentre,
     true,
     {"Arial", 9.0, 700, false, false, false, 0}},
    {AboutControlId::kLabel2,
     "Label2",
     AboutControlKind::kLabel,
     kAboutCreditText,
     {120, 900, 2295, 195},
     Align::kCentre,
     true,
     {"Arial", 9.0, 400, false, false, false, 0}},
    {AboutControlId::kCommand1,
     "Command1",
     AboutControlKind::kButton,
     "OK",
     {1080, 1200, 495, 315},
     Align::kCentre,
     false,
     {}},
}};

}  // namespace quorvel
