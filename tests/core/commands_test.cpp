// The readout tick, the right-button rule and the popup menu's commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "mainwindow/frm_quorvel.h"
#include "settings/settings.h"

namespace quorvel {
namespace {

using fake::FakePlatform;
using testing::ElementsAre;
using testing::IsEmpty;

// Drives a FrmQuorvel against fakes that log their calls, then compares that log, in order, with
// the expected one. A test sets the fake clock and calls Timer1_Timer by hand, or calls a mouse,
// tray or menu handler directly, and then looks at the labels, tip, clipboard, window and stored
// settings. Tests on this fixture begin after a start-up whose own calls are dropped from the log.
// The readout's layout is also checked on its own, as a function of the number of day digits.
class Commands : public testing::Test {
 protected:
  // Start reads the settings and shows the window, and both are logged. Without the clear, every
  // exact list below would have to begin with those entries.
  void SetUp() override {
    form.Start();
    p.ClearLog();
  }
  // Must stay declared before form, which is built from p.Parts(): members are constructed in this
  // order and destroyed in reverse.
  FakePlatform p;
  FrmQuorvel form{p.Parts()};
};

TEST_F(Commands, BeforeTheFirstTickTheLabelsHoldTheirDesignTexts) {
  const char* const design[] = {"", "Days", "", "Hours", "", "Minutes", "", "Seconds"};
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    EXPECT_EQ(p.labels[i]->caption(), design[i]) << kReadoutLabels[i].name;
  }
  EXPECT_EQ(p.tray.TipText(), "Quorvel");
}

// 93,784,000 ms is 86,400,000 + 2 × 3,600,000 + 3 × 60,000 + 4 × 1,000, hence 1 day, 2 hours, 03
// minutes, 04 seconds.
TEST_F(Commands, EachTickReadsTheCountOnceAndWritesWordsThenNumbersThenTheTip) {
  p.clock.now = 93'784'000;
  form.Timer1_Timer();
  EXPECT_THAT(p.log,
              // "Seconds" is what seconds1 shows from the start: it is not written.
              ElementsAre("Clock.Read", "days1.Caption=Day,", "hours1.Caption=Hours,",
                          "minutes1.Caption=Minutes,", "outputd.Caption=1", "outputh.Caption=2",
                          "outputm.Caption=03", "outputs.Caption=04",
                          "TrayIcon1.TipText=Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds"));
  // The same texts again are not written again; a new second writes its number and the tip.
  p.ClearLog();
  form.Timer1_Timer();
  EXPECT_THAT(p.log, ElementsAre("Clock.Read"));
  // The log is not cleared after the repeated tick, so the next list holds two clock reads, one
  // for each tick.
  p.clock.now += 1000;
  form.Timer1_Timer();
  EXPECT_THAT(p.log,
              ElementsAre("Clock.Read", "Clock.Read", "outputs.Caption=05",
                          "TrayIcon1.TipText=Quorvel: 1 Day, 2 Hours, 03 Minutes, 05 Seconds"));
}

TEST_F(Commands, TicksGoOnWhileTheWindowIsHidden) {
  p.window.SetState(WindowState::kMinimised);
  // No resize handler is attached to the fake window here, so the test makes the call that hides
  // the minimised window.
  form.Form_Resize();
  p.clock.now = 5'000;
  form.Timer1_Timer();
  // With zero days the tip leaves out the day part, though the window's labels still show it.
  EXPECT_EQ(p.tray.TipText(), "Quorvel: 0 Hours, 00 Minutes, 05 Seconds");
  EXPECT_EQ(p.label(LabelId::kOutputs).caption(), "05");
}

TEST_F(Commands, TheDayNumberWidensTheReadoutForEachDigitPastThreeAndNarrowsBack) {
  constexpr std::uint64_t kDay = kMillisecondsPerDay;
  struct Step {
    std::uint64_t count;
    std::size_t digits;  // of the day number
    bool applied;        // the surface is laid out anew at this tick
  };
  // The steps share one form, so each depends on the width the step before left. 999 days still
  // fits the design; 1,234 days adds one digit; a second later only the seconds change, so nothing
  // is laid out. The last step drops from 12 digits to 1 and must return to the designed width.
  const Step steps[] = {
      {999 * kDay, 3, false},   {1'234 * kDay, 4, true}, {1'234 * kDay + 1000, 4, false},
      {99'999 * kDay, 5, true}, {UINT64_MAX, 12, true},  {5 * kDay, 1, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.count);
    p.ClearLog();
    p.clock.now = step.count;
    form.Timer1_Timer();
    ASSERT_EQ(p.label(LabelId::kOutputd).caption().size(), step.digits);
    // A new layout is the last call of its tick, after the captions and the tip, so looking at the
    // final log entry is enough.
    EXPECT_EQ(p.log.back().starts_with("frmQuorvel.ApplyGeometry"), step.applied) << p.log.back();

    // The digits are unsigned, so the test for more than 3 must come before the subtraction: 1 - 3
    // would wrap to a huge number. Twelve digits give 9 × kDayDigitTwips.
    const int extra = step.digits > 3 ? static_cast<int>(step.digits - 3) * kDayDigitTwips : 0;
    const ReadoutGeometry& g = p.surface.geometry();
    EXPECT_EQ(g.client_width, 4455 + extra);
    EXPECT_EQ(g.frame.width, 4335 + extra);
    // The day number's left edge stays put and its width takes all the extra room; the other
    // labels keep their widths and move right by the same amount.
    EXPECT_EQ(g.labels[0].left, 60 - kDayNumberReach);
    EXPECT_EQ(g.labels[0].width, kDayNumberReach + 315 + extra);
    for (std::size_t i = 1; i < kLabelCount; ++i) {
      EXPECT_EQ(g.labels[i].left, kReadoutLabels[i].place.left + extra) << kReadoutLabels[i].name;
      EXPECT_EQ(g.labels[i].width, kReadoutLabels[i].place.width) << kReadoutLabels[i].name;
    }
  }
}

TEST(ReadoutGeometry, DesignedUpToThreeDigitsAndNeverOverlappingBeyond) {
  // Zero digits is a real case: the day number's caption is empty until the first tick.
  for (std::size_t digits = 0; digits <= kDesignedDayDigits; ++digits) {
    const ReadoutGeometry g = ReadoutGeometryFor(digits);
    EXPECT_EQ(g.client_width, kQuorvelWindow.client_width);
    EXPECT_EQ(g.frame.left, kFrame1.left);
    EXPECT_EQ(g.frame.width, kFrame1.width);
    for (std::size_t i = 0; i < kLabelCount; ++i) {
      const Rect& designed = kReadoutLabels[i].place;
      // The day number only reaches further left; where each label ends never changes.
      EXPECT_EQ(g.labels[i].left + g.labels[i].width, designed.left + designed.width);
      EXPECT_EQ(g.labels[i].top, designed.top);
      EXPECT_EQ(g.labels[i].height, designed.height);
      if (i > 0) {
        EXPECT_EQ(g.labels[i].left, designed.left);
      }
    }
  }
  // Reaching left, the day number stays inside Frame1, clear of its border.
  EXPECT_GE(ReadoutGeometryFor(kDesignedDayDigits).labels[0].left, 30);
  for (std::size_t digits = 1; digits <= kMostDayDigits; ++digits) {
    SCOPED_TRACE(digits);
    const ReadoutGeometry g = ReadoutGeometryFor(digits);
    // The 60-twip strips of the window's own surface beside Frame1 stay as they are.
    EXPECT_EQ(g.client_width - (g.frame.left + g.frame.width), 60);
    // Each gap between neighbours must equal the designed one. That holds for the first pair too,
    // because the day number's right edge and the next label's left edge move together.
    for (std::size_t i = 0; i + 1 < kLabelCount; ++i) {
      const Rect& a = g.labels[i];
      const Rect& b = g.labels[i + 1];
      EXPECT_EQ(b.left - (a.left + a.width),
                kReadoutLabels[i + 1].place.left -
                    (kReadoutLabels[i].place.left + kReadoutLabels[i].place.width));
    }
    EXPECT_LE(g.labels.back().left + g.labels.back().width, g.frame.width);
  }
  // The largest count the readout can show has the most digits there are.
  EXPECT_EQ(MakeReadoutTexts(SplitRunningTime(UINT64_MAX)).outputd.size(), kMostDayDigits);
}

TEST_F(Commands, OnlyTheRightButtonOpensThePopupWithNoDefaultItem) {
  std::vector<MouseDownHandler> handlers = {&FrmQuorvel::Form_MouseDown};
  for (const LabelSpec& spec : kReadoutLabels) handlers.push_back(LabelMouseDownHandler(spec.id));
  // Eight labels and the form itself. A shorter table would otherwise let the loop pass with some
  // handlers left untried.
  ASSERT_EQ(handlers.size(), 9u);
  for (MouseDownHandler handler : handlers) {
    for (int value : {1, 4, 3, 0, -2}) {
      const auto button = static_cast<std::int16_t>(value);
      (form.*handler)(button, 0, 100.0f, 100.0f);
      EXPECT_THAT(p.log, IsEmpty()) << "button " << button;
    }
    (form.*handler)(kRightButton, 1, 0.0f, 0.0f);  // a shift key changes nothing
    EXPECT_THAT(p.log, ElementsAre("mnuPopUp.Open"));
    p.ClearLog();
  }
}

TEST_F(Commands, NoPressOpensASecondMenuWhileOneIsOpen) {
  // Set by hand because opening the fake menu does not leave it marked open: the test above opens
  // it nine times in a row.
  p.menu.open = true;
  form.Form_MouseDown(kRightButton, 0, 0.0f, 0.0f);
  form.outputs_MouseDown(kRightButton, 0, 0.0f, 0.0f);
  form.TrayIcon1_RightClick();
  EXPECT_THAT(p.log, IsEmpty());
  p.menu.open = false;  // closed: the next press opens it
  form.TrayIcon1_RightClick();
  // From the tray the menu has mnuQuit as its default item; from the window it opens with none.
  EXPECT_THAT(p.log, ElementsAre("mnuPopUp.Open default=mnuQuit"));
}

TEST_F(Commands, CopyPutsTheCurrentTipOnTheClipboardAndNothingElse) {
  // Despite its name, this handler copies the tip; the log shows no call on the window.
  form.mnuminimize_Click();
  EXPECT_THAT(p.log, ElementsAre("Clipboard=Quorvel"));  // before the first tick

  p.clock.now = 262'861'000;
  form.Timer1_Timer();
  p.ClearLog();
  form.mnuminimize_Click();
  EXPECT_THAT(p.log, ElementsAre("Clipboard=Quorvel: 3 Days, 1 Hour, 01 Minute, 01 Second"));
  EXPECT_EQ(p.store.size(), 0u);
}

TEST_F(Commands, AlwaysOnTopTogglesThenSetsTheWindowThenWritesTheSetting) {
  form.mnualwaystop_Click();
  form.mnualwaystop_Click();
  EXPECT_THAT(
      p.log,
      ElementsAre("mnualwaystop.Checked=true", "SetWindowPos frmQuorvel HWND_TOPMOST",
                  "WriteSetting Quorvel/Options/top=yes", "mnualwaystop.Checked=false",
                  "SetWindowPos frmQuorvel HWND_NOTOPMOST", "WriteSetting Quorvel/Options/top=no"));
  EXPECT_FALSE(p.window.topmost());
  // The entry is written as "top" but looked up here through kKeyOnTopRead, the name start-up
  // uses, so what a toggle saves is what the next start finds.
  EXPECT_EQ(p.store.Peek(kSectionOptions, kKeyOnTopRead), "no");
}

TEST_F(Commands, AlwaysOnTopWhileHiddenLeavesTheWindowHidden) {
  p.window.SetState(WindowState::kMinimised);
  form.Form_Resize();
  form.TrayIcon1_RightClick();
  // Drops the entries for hiding the window and opening the menu, so the last check sees the calls
  // of the click alone.
  p.ClearLog();
  form.mnualwaystop_Click();
  EXPECT_TRUE(p.window.topmost());
  EXPECT_TRUE(p.mnualwaystop.Checked());
  EXPECT_FALSE(p.window.Visible());
  EXPECT_EQ(p.store.Peek(kSectionOptions, kKeyOnTopRead), "yes");
  // Checking only the final state would miss a window that was shown and hidden again, so no call
  // may touch visibility at all.
  EXPECT_THAT(p.log, testing::Not(testing::Contains(testing::HasSubstr("Visible"))));
}

TEST_F(Commands, MenuItemsReachTheirHandlers) {
  // The separator has no handler, so a caller must test for null before calling through the
  // pointer.
  EXPECT_EQ(MenuClickHandler(MenuId::kSep1), nullptr);
  (form.*MenuClickHandler(MenuId::kMinimize))();
  (form.*MenuClickHandler(MenuId::kAlwaysTop))();
  (form.*MenuClickHandler(MenuId::kAbout))();
  // Order and further entries are ignored here, since opening the About box also moves and shows
  // it.
  EXPECT_THAT(p.log, testing::IsSupersetOf(
                         {"Clipboard=Quorvel", "mnualwaystop.Checked=true", "frmAbout.Create"}));
  (form.*MenuClickHandler(MenuId::kQuit))();
  EXPECT_EQ(p.log.back(), "Process.End");
}

}  // namespace
}  // namespace quorvel
