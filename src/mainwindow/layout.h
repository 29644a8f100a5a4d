// frmQuorvel as data: the window, Frame1, the eight readout labels and mnuPopUp, in twips.
// Both backends build their native windows from these tables.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "layout/layout.h"
#include "platform/platform.h"

namespace quorvel {

enum class LabelKind { kNumber, kWord };

enum class LabelId {
  kOutputd,
  kDays1,
  kOutputh,
  kHours1,
  kOutputm,
  kMinutes1,
  kOutputs,
  kSeconds1
};
inline constexpr std::size_t kLabelCount = 8;

struct LabelSpec {
  LabelId id;
  std::string_view name;
  LabelKind kind;
  Rect place;  // within Frame1
  std::string_view design_text;
  Align align;  // numbers draw in kNumberColour, words in the default text colour
};

enum class MenuKind { kCommand, kCheckable, kSeparator };

struct MenuItemSpec {
  MenuId id;
  std::string_view name;
  std::string_view caption;  // "&" marks the access key
  MenuKind kind;
  bool checked_at_creation;
};

inline constexpr WindowSpec kQuorvelWindow{
    .caption = "Quorvel",
    .client_width = 4455,
    .client_height = 480,
    .client_left = 4080,
    .client_top = 1860,
    .fixed_border = true,
    .control_box = true,
    .min_button = true,
    .max_button = false,
    .taskbar_button = false,
};

// Timer1 ticks once a second for the whole life of the program, shown or hidden.
inline constexpr unsigned kTimer1IntervalMs = 1000;

// Frame1 stands 60 twips above the client area, so only its sides and bottom show.
inline constexpr Rect kFrame1{60, -60, 4335, 495};

inline constexpr Font kReadoutFont{"Arial", 9.75, 400, false, false, false, 0};
inline constexpr Colour kNumberColour = 0x00C00000;  // blue 192

inline constexpr std::array<LabelSpec, kLabelCount> kReadoutLabels{{
    {LabelId::kOutputd, "outputd", LabelKind::kNumber, {60, 180, 315, 255}, "", Align::kRight},
    {LabelId::kDays1, "days1", LabelKind::kWord, {420, 180, 555, 255}, "Days", Align::kLeft},
    {LabelId::kOutputh, "outputh", LabelKind::kNumber, {1020, 180, 315, 255}, "", Align::kRight},
    {LabelId::kHours1, "hours1", LabelKind::kWord, {1380, 180, 615, 255}, "Hours", Align::kLeft},
    {LabelId::kOutputm, "outputm", LabelKind::kNumber, {1980, 180, 315, 255}, "", Align::kRight},
    {LabelId::kMinutes1,
     "minutes1",
     LabelKind::kWord,
     {2340, 180, 735, 255},
     "Minutes",
     Align::kLeft},
    {LabelId::kOutputs, "outputs", LabelKind::kNumber, {3120, 180, 315, 255}, "", Align::kRight},
    {LabelId::kSeconds1,
     "seconds1",
     LabelKind::kWord,
     {3480, 180, 795, 255},
     "Seconds",
     Align::kLeft},
}};

// The readout's geometry for a day number of some width: the client area's width, Frame1, and the
// eight labels within Frame1 in kReadoutLabels' order.
struct ReadoutGeometry {
  int client_width;
  Rect frame;
  std::array<Rect, kLabelCount> labels;

  friend constexpr bool operator==(const ReadoutGeometry&, const ReadoutGeometry&) = default;
};

// The day number's label holds three digits as designed, all but the left side of the first in a
// font a little wider than Arial (Liberation Sans, which stands in for it on Linux); so it reaches
// kDayNumberReach further left, into Frame1's margin inside its border, and the number still ends
// where it did. A count of 1,000 days or more needs more room: each further digit widens that
// label, Frame1 and the client area by one digit's width (Arial's digits at 9.75 points are under
// 112 twips at any common dpi; this leaves a margin) and moves every label right of it by as
// much, so the line keeps its spacing.
inline constexpr std::size_t kDesignedDayDigits = 3;
inline constexpr int kDayDigitTwips = 120;
inline constexpr int kDayNumberReach = 30;

// The most digits a day count can have: 2^64 - 1 ms is 213,503,982,334 days.
inline constexpr std::size_t kMostDayDigits = 12;

constexpr ReadoutGeometry ReadoutGeometryFor(std::size_t day_digits) {
  const std::size_t digits = std::clamp(day_digits, kDesignedDayDigits, kMostDayDigits);
  const int extra = static_cast<int>(digits - kDesignedDayDigits) * kDayDigitTwips;
  ReadoutGeometry geometry{kQuorvelWindow.client_width + extra,
                           {kFrame1.left, kFrame1.top, kFrame1.width + extra, kFrame1.height},
                           {}};
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    Rect place = kReadoutLabels[i].place;
    if (kReadoutLabels[i].id == LabelId::kOutputd) {
      place.left -= kDayNumberReach;
      place.width += kDayNumberReach + extra;
    } else {
      place.left += extra;
    }
    geometry.labels[i] = place;
  }
  return geometry;
}

inline constexpr std::string_view kPopUpCaption = "PopUp";

inline constexpr std::array<MenuItemSpec, 5> kPopUpItems{{
    {MenuId::kMinimize, "mnuminimize", "&Copy To Clipboard", MenuKind::kCommand, false},
    {MenuId::kAlwaysTop, "mnualwaystop", "A&lways On Top", MenuKind::kCheckable, false},
    {MenuId::kQuit, "mnuQuit", "E&xit", MenuKind::kCommand, false},
    {MenuId::kSep1, "sep1", "-", MenuKind::kSeparator, false},
    {MenuId::kAbout, "mnuabout", "&About..", MenuKind::kCommand, false},
}};

}  // namespace quorvel
