// What a user does with frmQuorvel and frmAbout, written once for both backends: each backend's
// suite gives a driver that acts on its real windows and reads back what the window system shows,
// and runs every scenario of kScenarios through it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "about/layout.h"
#include "fake/fake_platform.h"
#include "mainwindow/layout.h"
#include "platform/platform.h"

namespace quorvel::scenarios {

enum class Button { kLeft, kMiddle, kRight };

// A point of the main window's client area in the backend's own pixels, named for the failure
// message.
struct Place {
  std::string name;
  int x = 0;
  int y = 0;
};

// What a popup menu looked like while it was open.
struct SeenMenu {
  bool opened = false;
  std::optional<MenuId> default_item;  // the item shown in bold
  bool at_pointer = false;             // its top-left corner at the mouse pointer
};

// One backend's real windows, driven as a user drives them. The settings store and the process
// are the recording fakes, so a scenario sees what was written and that the program would end.
class Driver {
 public:
  virtual ~Driver() = default;

  // The centre of each readout label and a point in each free strip around Frame1.
  virtual std::vector<Place> MenuPlaces() = 0;
  // Points of Frame1 where no label lies.
  virtual std::vector<Place> FramePlaces() = 0;
  virtual void Press(const Place& at, Button button) = 0;
  // Does `action`, then handles events for a while, noting any menu that opens; closes it.
  virtual SeenMenu Watch(const std::function<void()>& action) = 0;

  virtual void TrayRightClick() = 0;
  virtual void TrayDoubleClick() = 0;
  // The tray icon's other events, which do nothing.
  virtual std::vector<std::pair<std::string, std::function<void()>>> TrayOtherEvents() = 0;
  virtual bool TrayIconShown() = 0;

  // One tick of Timer1, at the time `clock` holds.
  virtual void Tick() = 0;
  virtual std::string LabelText(LabelId id) = 0;
  virtual void Choose(MenuId id) = 0;
  virtual bool Checked(MenuId id) = 0;
  virtual std::string ClipboardText() = 0;

  // As the window system has them.
  virtual bool Topmost() = 0;
  virtual bool Shown() = 0;
  virtual bool Hidden() = 0;
  virtual bool Minimised() = 0;
  virtual bool OffTaskbar() = 0;
  virtual std::pair<int, int> OuterTopLeft() = 0;
  // As the window's minimise button does.
  virtual void Minimise() = 0;
  virtual void CloseMainWindow() = 0;

  virtual int AboutBoxes() = 0;
  virtual void EscapeInAbout() = 0;
  virtual void ClickInAbout(AboutControlId id) = 0;
  virtual void ClickAboutSurface() = 0;

  // Handles events until `done` holds, for a few seconds at most.
  virtual bool Eventually(const std::function<bool()>& done) = 0;
  // Handles events for a moment, so that whatever an action would cause has happened.
  virtual void Settle() = 0;

  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  fake::FixedClock clock;
};

inline void RightPressOnEveryLabelAndFreeStripOpensTheMenuWithoutDefault(Driver& d) {
  for (const Place& at : d.MenuPlaces()) {
    const SeenMenu seen = d.Watch([&] { d.Press(at, Button::kRight); });
    EXPECT_TRUE(seen.opened) << at.name;
    EXPECT_EQ(seen.default_item, std::nullopt) << at.name;
    EXPECT_TRUE(seen.at_pointer) << at.name;
    for (const Button other : {Button::kLeft, Button::kMiddle}) {
      EXPECT_FALSE(d.Watch([&] { d.Press(at, other); }).opened)
          << at.name << ", button " << static_cast<int>(other);
    }
  }
}

inline void RightPressOnFrame1OpensNothing(Driver& d) {
  for (const Place& at : d.FramePlaces()) {
    EXPECT_FALSE(d.Watch([&] { d.Press(at, Button::kRight); }).opened) << at.name;
  }
}

inline void TrayRightClickShowsExitAsDefaultAndOtherEventsDoNothing(Driver& d) {
  const SeenMenu seen = d.Watch([&] { d.TrayRightClick(); });
  EXPECT_TRUE(seen.opened);
  EXPECT_EQ(seen.default_item, MenuId::kQuit);
  // Afterwards the window's own menu has no default item again.
  const Place label = d.MenuPlaces().front();
  EXPECT_EQ(d.Watch([&] { d.Press(label, Button::kRight); }).default_item, std::nullopt);

  // Neither shown nor hidden does another event open the menu or bring the window back.
  for (const bool hide : {false, true}) {
    if (hide) {
      d.Minimise();
      ASSERT_TRUE(d.Eventually([&] { return d.Hidden(); }));
    }
    for (const auto& [name, event] : d.TrayOtherEvents()) {
      EXPECT_FALSE(d.Watch(event).opened) << name;
      d.Settle();
      EXPECT_EQ(d.Shown(), !hide) << name;
    }
  }
}

inline void TickWritesTheLabelsAndCopyPutsTheTipOnTheClipboard(Driver& d) {
  d.clock.now = 93'784'000;
  d.Tick();
  const char* const expected[] = {"1", "Day,", "2", "Hours,", "03", "Minutes,", "04", "Seconds"};
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    EXPECT_EQ(d.LabelText(kReadoutLabels[i].id), expected[i]) << kReadoutLabels[i].name;
  }
  d.Choose(MenuId::kMinimize);
  const std::string tip = "Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds";
  EXPECT_TRUE(d.Eventually([&] { return d.ClipboardText() == tip; })) << d.ClipboardText();
  EXPECT_EQ(d.store.size(), 0u);
}

inline void AlwaysOnTopOnAShownAndOnAHiddenWindow(Driver& d) {
  EXPECT_TRUE(d.Eventually([&] { return d.OffTaskbar(); }));
  d.Choose(MenuId::kAlwaysTop);
  EXPECT_TRUE(d.Eventually([&] { return d.Topmost(); }));
  EXPECT_TRUE(d.Checked(MenuId::kAlwaysTop));
  EXPECT_EQ(d.store.Peek("Options", "top"), "yes");
  d.Choose(MenuId::kAlwaysTop);
  EXPECT_TRUE(d.Eventually([&] { return !d.Topmost(); }));
  EXPECT_FALSE(d.Checked(MenuId::kAlwaysTop));
  EXPECT_EQ(d.store.Peek("Options", "Top"), "no");

  // Hidden in the tray, it changes the state and leaves the window hidden.
  d.Minimise();
  ASSERT_TRUE(d.Eventually([&] { return d.Hidden(); }));
  d.Choose(MenuId::kAlwaysTop);
  EXPECT_TRUE(d.Eventually([&] { return d.Topmost(); }));
  d.Settle();
  EXPECT_TRUE(d.Hidden());
  d.Choose(MenuId::kAlwaysTop);
  EXPECT_TRUE(d.Eventually([&] { return !d.Topmost(); }));
  d.Settle();
  EXPECT_TRUE(d.Hidden());

  // Turned on while hidden, it holds once the window is back.
  d.Choose(MenuId::kAlwaysTop);
  d.TrayDoubleClick();
  ASSERT_TRUE(d.Eventually([&] { return d.Shown(); }));
  EXPECT_TRUE(d.Eventually([&] { return d.Topmost() && d.OffTaskbar(); }));
}

inline void MinimiseHidesAndTheTrayDoubleClickRestoresInPlace(Driver& d) {
  const std::pair<int, int> place = d.OuterTopLeft();
  d.Minimise();
  ASSERT_TRUE(d.Eventually([&] { return d.Hidden(); }));
  EXPECT_TRUE(d.Minimised());
  EXPECT_TRUE(d.TrayIconShown());

  d.TrayDoubleClick();
  ASSERT_TRUE(d.Eventually([&] { return d.Shown(); }));
  EXPECT_FALSE(d.Minimised());
  EXPECT_TRUE(d.Eventually([&] { return d.OuterTopLeft() == place; }))
      << d.OuterTopLeft().first << "," << d.OuterTopLeft().second;
  EXPECT_TRUE(d.OffTaskbar());
}

inline void AboutOpensOnceEscKeepsItAndAClickOnAnyOfItsPartsClosesIt(Driver& d) {
  d.Choose(MenuId::kAbout);
  d.Choose(MenuId::kAbout);
  ASSERT_TRUE(d.Eventually([&] { return d.AboutBoxes() == 1; }));
  d.Settle();
  EXPECT_EQ(d.AboutBoxes(), 1);
  d.EscapeInAbout();
  d.Settle();
  EXPECT_EQ(d.AboutBoxes(), 1);

  std::vector<std::pair<std::string, std::function<void()>>> closers{
      {"surface", [&] { d.ClickAboutSurface(); }}};
  for (const AboutControlSpec& spec : kAboutControls) {
    closers.emplace_back(spec.name, [&d, id = spec.id] { d.ClickInAbout(id); });
  }
  for (const auto& [name, close] : closers) {
    if (d.AboutBoxes() == 0) d.Choose(MenuId::kAbout);
    ASSERT_TRUE(d.Eventually([&] { return d.AboutBoxes() == 1; })) << name;
    close();
    EXPECT_TRUE(d.Eventually([&] { return d.AboutBoxes() == 0; })) << name;
  }
}

inline void ClosingTheWindowRunsTheShutdown(Driver& d) {
  d.CloseMainWindow();
  EXPECT_EQ(d.process.ends, 1);
  EXPECT_EQ(d.store.Peek("WindowPos", "Mini"), "no");
  EXPECT_FALSE(d.store.Peek("WindowPos", "Top").empty());
  EXPECT_FALSE(d.store.Peek("WindowPos", "Left").empty());
  EXPECT_FALSE(d.TrayIconShown());
}

struct Scenario {
  const char* name;
  void (*run)(Driver&);
};

// One line each: the Win32 tests' CMakeLists.txt reads the names from here, one ctest entry each.
// clang-format off
inline constexpr Scenario kScenarios[] = {
    {"RightPressOnEveryLabelAndFreeStripOpensTheMenuWithoutDefault", &RightPressOnEveryLabelAndFreeStripOpensTheMenuWithoutDefault},
    {"RightPressOnFrame1OpensNothing", &RightPressOnFrame1OpensNothing},
    {"TrayRightClickShowsExitAsDefaultAndOtherEventsDoNothing", &TrayRightClickShowsExitAsDefaultAndOtherEventsDoNothing},
    {"TickWritesTheLabelsAndCopyPutsTheTipOnTheClipboard", &TickWritesTheLabelsAndCopyPutsTheTipOnTheClipboard},
    {"AlwaysOnTopOnAShownAndOnAHiddenWindow", &AlwaysOnTopOnAShownAndOnAHiddenWindow},
    {"MinimiseHidesAndTheTrayDoubleClickRestoresInPlace", &MinimiseHidesAndTheTrayDoubleClickRestoresInPlace},
    {"AboutOpensOnceEscKeepsItAndAClickOnAnyOfItsPartsClosesIt", &AboutOpensOnceEscKeepsItAndAClickOnAnyOfItsPartsClosesIt},
    {"ClosingTheWindowRunsTheShutdown", &ClosingTheWindowRunsTheShutdown},
};
// clang-format on

// A failure names its scenario.
inline void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

// The scenario's name as gtest shows it: Backend/QtScenario.Run/ClosingTheWindowRunsTheShutdown.
inline std::string NameOf(const ::testing::TestParamInfo<Scenario>& info) {
  return info.param.name;
}

}  // namespace quorvel::scenarios
