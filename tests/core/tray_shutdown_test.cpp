// Minimising to the tray, coming back from it, the tray's menu, and the one shutdown sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "mainwindow/frm_quorvel.h"
#include "settings/settings.h"

namespace quorvel {
namespace {

using fake::FakePlatform;
using testing::ElementsAre;
using testing::IsEmpty;

// Each test starts from a started, shown form whose fake platform records every call as a line of
// text in p.log. The expectations compare whole logs, so one call too many or in another place
// fails a test as surely as a missing one.
class Tray : public testing::Test {
 protected:
  void SetUp() override {
    // The handler is set before Start, because the form learns of a state change made on the
    // window only through it. Without it Minimise would change the window and the form would never
    // hide it.
    p.window.resize_handler = &form;
    form.Start();
    // Drops what the start itself logged, so that a test sees only the calls it causes.
    p.ClearLog();
  }
  void Minimise() { p.window.SetState(WindowState::kMinimised); }

  // Declared before the form, which is built from its parts: members are constructed in this order
  // and destroyed in reverse, so the platform outlives the form that uses it.
  FakePlatform p;
  FrmQuorvel form{p.Parts()};
};

TEST_F(Tray, MinimisingHidesAndTheDoubleClickRestoresWhereItStood) {
  p.window.SetTop(3000);
  form.mnualwaystop_Click();  // an always-on-top window hides like any other
  p.ClearLog();
  Minimise();
  EXPECT_THAT(p.log, ElementsAre("frmQuorvel.WindowState=minimised", "frmQuorvel.Visible=false"));
  EXPECT_TRUE(p.tray.icon_visible());

  // The form still reports minimised while its window is hidden; the state and the visibility are
  // two separate things here.
  EXPECT_EQ(form.State(), WindowState::kMinimised);

  p.ClearLog();
  form.TrayIcon1_LeftDoubleClick();
  // The normal state is set while the window is hidden, which the window system keeps nothing
  // of: the window is shown, in its normal state, told its taskbar button before and its topmost
  // state after, which a window manager may have dropped while it was hidden.
  EXPECT_THAT(p.log, ElementsAre("frmQuorvel.TaskbarButton=false", "frmQuorvel.Visible=true",
                                 "SetWindowPos frmQuorvel HWND_TOPMOST"));
  EXPECT_EQ(form.State(), WindowState::kNormal);
  EXPECT_EQ(p.window.State(), WindowState::kNormal);
  EXPECT_EQ(p.window.Top(), 3000.0f);
  EXPECT_TRUE(p.window.topmost());
}

TEST_F(Tray, EachKindOfActivationDoesWhatItsKindMeans) {
  const struct {
    TrayActivation kind;
    bool restores;
  } kCases[] = {
      {TrayActivation::kClick, false},
      {TrayActivation::kDoubleClick, true},
      {TrayActivation::kHostActivate, true},  // a D-Bus host gives no double-click
  };
  for (const auto& c : kCases) {
    // Every pass has to begin with a hidden window. The assertion after it guards that, since a
    // window that never hid would pass the check of a restoring kind without being restored.
    Minimise();
    ASSERT_FALSE(p.window.Visible());
    form.TrayIcon1_Activate(c.kind);
    EXPECT_EQ(p.window.Visible(), c.restores) << static_cast<int>(c.kind);
    EXPECT_EQ(form.State(), c.restores ? WindowState::kNormal : WindowState::kMinimised);
    // A single click has left the window hidden, so it is brought back here for the next pass to
    // minimise a shown, normal window again.
    if (!c.restores) form.TrayIcon1_LeftDoubleClick();
  }
}

TEST_F(Tray, ResizingToNormalHidesNothing) {
  form.Form_Resize();
  EXPECT_THAT(p.log, IsEmpty());
  form.TrayIcon1_LeftDoubleClick();  // already shown: stays shown and normal
  EXPECT_TRUE(p.window.Visible());
  EXPECT_EQ(p.window.State(), WindowState::kNormal);
}

// Another start of the program: the window comes back as from the tray's double-click, hidden
// or shown, minimised or not, and is then brought to the front; it writes no setting.
TEST_F(Tray, AnotherStartShowsTheWindowWhereItStoodAndBringsItToTheFront) {
  // The log is the exact sequence for the case. A window that was shown logs its normal state, a
  // hidden one its taskbar button instead, and the topmost call appears only for a window that was
  // on top, between the showing and the activation.
  struct Case {
    const char* name;
    bool hidden;
    bool topmost;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"hidden",
       true,
       false,
       {"frmQuorvel.TaskbarButton=false", "frmQuorvel.Visible=true", "frmQuorvel.Activate"}},
      {"hidden and on top",
       true,
       true,
       {"frmQuorvel.TaskbarButton=false", "frmQuorvel.Visible=true",
        "SetWindowPos frmQuorvel HWND_TOPMOST", "frmQuorvel.Activate"}},
      {"shown",
       false,
       false,
       {"frmQuorvel.WindowState=normal", "frmQuorvel.Visible=true", "frmQuorvel.Activate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A platform and a form for each case, so that neither the topmost state nor the hiding of one
    // case reaches the next.
    FakePlatform q;
    FrmQuorvel started{q.Parts()};
    q.window.resize_handler = &started;
    started.Start();
    // Move takes the left edge first and the top second. Both are checked after the second start,
    // to show that coming back does not move the window.
    q.window.Move(2400, 3000);
    if (c.topmost) started.mnualwaystop_Click();
    if (c.hidden) q.window.SetState(WindowState::kMinimised);
    q.ClearLog();
    started.StartedAgain();
    EXPECT_THAT(q.log, testing::ElementsAreArray(c.log));
    EXPECT_TRUE(q.window.Visible());
    EXPECT_EQ(q.window.State(), WindowState::kNormal);
    EXPECT_EQ(q.window.Left(), 2400.0f);
    EXPECT_EQ(q.window.Top(), 3000.0f);
    EXPECT_EQ(q.window.topmost(), c.topmost);
  }
}

TEST_F(Tray, RightClickOpensThePopupWithExitAsDefaultAndLeavesTheWindowAlone) {
  // Opened once while the window is shown: the minimising that follows must still hide it. The log
  // is then cleared, and the second opening is the one whose calls are compared.
  form.TrayIcon1_RightClick();
  Minimise();
  p.ClearLog();
  form.TrayIcon1_RightClick();
  EXPECT_THAT(p.log, ElementsAre("mnuPopUp.Open default=mnuQuit"));
  EXPECT_FALSE(p.window.Visible());
}

// Process.End comes last because nothing can be relied on after it: the settings are stored and
// the icon is gone by then. The negative, fractional left edge shows that a place partly off the
// screen is stored as it is, not clamped or rounded.
TEST_F(Tray, ShutdownWhileShownWritesMiniTopLeftThenWithdrawsTheIconThenEnds) {
  p.window.SetTop(1500);
  p.window.SetLeft(-120.5f);
  p.ClearLog();
  form.mnuQuit_Click();
  EXPECT_THAT(p.log, ElementsAre("WriteSetting Quorvel/WindowPos/Mini=no",
                                 "WriteSetting Quorvel/WindowPos/Top=1500",
                                 "WriteSetting Quorvel/WindowPos/Left=-120.5",
                                 "TrayIcon1.IconVisible=false", "Process.End"));
}

TEST_F(Tray, ShutdownWhileHiddenWritesOnlyMini) {
  // Seeded after the start, so the window does not stand there. It is a marker: a hidden window's
  // shutdown must leave the stored top edge alone, and 777 has to survive.
  p.store.Seed(kSectionWindowPos, kKeyTop, "777");
  Minimise();
  p.ClearLog();
  std::int16_t cancel = 0;
  // The close of the window goes through the same sequence as the menu's Exit, and cancel stays 0,
  // so the close is not refused.
  form.Form_Unload(cancel);
  EXPECT_EQ(cancel, 0);
  EXPECT_THAT(p.log, ElementsAre("WriteSetting Quorvel/WindowPos/Mini=yes",
                                 "TrayIcon1.IconVisible=false", "Process.End"));
  EXPECT_EQ(p.store.Peek(kSectionWindowPos, kKeyTop), "777");
}

TEST_F(Tray, ShutdownWritesEdgesWithTheLocalesSeparator) {
  // Changed after the start, so the text must be made with the separator in force at the shutdown:
  // 1860.5 becomes 1860,5.
  p.locale.separator = ",";
  p.window.SetTop(1860.5f);
  form.mnuQuit_Click();
  EXPECT_EQ(p.store.Peek(kSectionWindowPos, kKeyTop), "1860,5");
}

TEST_F(Tray, ShutdownRunsOnceAndNothingRunsAfterIt) {
  form.mnuabout_Click();
  form.mnuQuit_Click();
  p.ClearLog();
  std::int16_t cancel = 0;
  // The fake's Process.End returns, unlike a real end, so the handlers can be called afterwards as
  // late events would call them. Each must see that the shutdown has run and do nothing.
  form.Form_Unload(cancel);  // the close that the ending program causes
  form.mnuQuit_Click();
  form.Timer1_Timer();
  form.Form_MouseDown(kRightButton, 0, 0, 0);
  form.TrayIcon1_RightClick();
  form.TrayIcon1_LeftDoubleClick();
  form.StartedAgain();
  form.mnualwaystop_Click();
  form.mnuminimize_Click();
  form.mnuabout_Click();
  form.Form_Resize();
  EXPECT_THAT(p.log, IsEmpty());
  // The log was cleared after the first shutdown, so this count is what covers both: one end from
  // the first Exit, none from the second.
  EXPECT_EQ(p.process.ends, 1);
}

TEST_F(Tray, TheSessionsEndWritesAndWithdrawsTheIconButLeavesTheEndToTheSession) {
  p.window.SetTop(1500);
  p.window.SetLeft(600);
  p.ClearLog();
  // The same three writes and the same withdrawal of the icon as at Exit, but no Process.End.
  form.EndSession();
  EXPECT_THAT(
      p.log, ElementsAre("WriteSetting Quorvel/WindowPos/Mini=no",
                         "WriteSetting Quorvel/WindowPos/Top=1500",
                         "WriteSetting Quorvel/WindowPos/Left=600", "TrayIcon1.IconVisible=false"));
  // Until the session ends the process, nothing runs: no tick, no second save, no Exit.
  p.ClearLog();
  form.EndSession();
  form.Timer1_Timer();
  form.mnuQuit_Click();
  form.SaveSettings();
  form.TrayIcon1_RightClick();
  EXPECT_THAT(p.log, IsEmpty());
  EXPECT_EQ(p.process.ends, 0);
}

// Saving is not a shutdown: it writes the settings, keeps the icon and leaves the form working. It
// must not mark the shutdown as done, or the later Exit would write nothing and never end the
// process.
TEST(SessionSave, WritesWhatTheShutdownWritesAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    bool hidden;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"shown",
       false,
       {"WriteSetting Quorvel/WindowPos/Mini=no", "WriteSetting Quorvel/WindowPos/Top=2250",
        "WriteSetting Quorvel/WindowPos/Left=600"}},
      {"hidden", true, {"WriteSetting Quorvel/WindowPos/Mini=yes"}},
  };
  for (const Case& c : cases) {
    FakePlatform q;
    FrmQuorvel f(q.Parts());
    q.window.resize_handler = &f;
    f.Start();
    q.window.Move(600, 2250);
    if (c.hidden) q.window.SetState(WindowState::kMinimised);
    q.ClearLog();
    f.SaveSettings();
    EXPECT_EQ(q.log, c.writes) << c.name;
    EXPECT_EQ(q.process.ends, 0) << c.name;
    EXPECT_TRUE(q.tray.icon_visible()) << c.name;

    // The log-off was cancelled: the program runs on, and its later end still writes and ends.
    q.ClearLog();
    // A tick that logs something shows that the form still runs; after a shutdown the same call
    // logs nothing.
    f.Timer1_Timer();
    EXPECT_FALSE(q.log.empty()) << c.name;
    q.ClearLog();
    f.mnuQuit_Click();
    // Exit writes the settings a second time, although nothing has changed since the save, and
    // then adds its own two steps.
    std::vector<std::string> ending = c.writes;
    ending.push_back("TrayIcon1.IconVisible=false");
    ending.push_back("Process.End");
    EXPECT_EQ(q.log, ending) << c.name;

    q.ClearLog();
    f.SaveSettings();  // a request that comes after the end
    EXPECT_THAT(q.log, IsEmpty()) << c.name;
  }
}

TEST_F(Tray, WhereTheWindowCannotBePlacedTheStoredPlaceIsKept) {
  p.store.Seed(kSectionWindowPos, kKeyTop, "1500");
  // With the position unknown only Mini is written. Writing edges anyway would replace the stored
  // 1500 with a place the window may not have.
  p.window.position_known = false;
  form.mnuQuit_Click();
  EXPECT_THAT(p.log, ElementsAre("WriteSetting Quorvel/WindowPos/Mini=no",
                                 "TrayIcon1.IconVisible=false", "Process.End"));
  EXPECT_EQ(p.store.Peek(kSectionWindowPos, kKeyTop), "1500");
}

TEST(TrayAbsent, MinimisingLeavesTheWindowOnTheTaskbarUntilATrayAppears) {
  FakePlatform p;
  p.tray.available = false;
  FrmQuorvel form(p.Parts());
  p.window.resize_handler = &form;
  form.Start();
  p.window.SetState(WindowState::kMinimised);
  EXPECT_TRUE(p.window.Visible());
  EXPECT_TRUE(p.window.taskbar_button());

  p.tray.available = true;
  // A change of availability alone does not reach the form; this call is how it is told to look
  // again.
  form.TrayIcon1_HostChanged();
  // A full trip to normal and back, to compare with the first minimising: the same step now ends
  // with the window hidden and without a taskbar button.
  p.window.SetState(WindowState::kNormal);
  p.window.SetState(WindowState::kMinimised);
  EXPECT_FALSE(p.window.Visible());
  EXPECT_FALSE(p.window.taskbar_button());
}

// A tray that appears after the start: what the user did before it came decides what it does.
TEST(TrayLate, ATrayThatAppearsDoesWhatAStartWithItWouldHaveDoneUnlessTheUserActed) {
  enum class Before { kNothing, kMenu, kMove, kMinimise };
  struct Case {
    const char* name;
    // "yes" asks for a hidden start. As no tray is there at the start, the window is shown all the
    // same, and the form has to remember that it was meant to be hidden.
    const char* mini;  // stored, or null
    Before before;
    bool shown_after;
    std::vector<std::string> exit_writes;  // at a shutdown once the tray is there
  };
  const std::vector<std::string> hidden_writes = {"WriteSetting Quorvel/WindowPos/Mini=yes"};
  // No edges are seeded, so these are the ones the start itself chose. The move changes only the
  // top, which is why 2400 appears below beside the same left edge, 4035.
  const std::vector<std::string> shown_writes = {"WriteSetting Quorvel/WindowPos/Mini=no",
                                                 "WriteSetting Quorvel/WindowPos/Top=1500",
                                                 "WriteSetting Quorvel/WindowPos/Left=4035"};
  const std::vector<std::string> moved_writes = {"WriteSetting Quorvel/WindowPos/Mini=no",
                                                 "WriteSetting Quorvel/WindowPos/Top=2400",
                                                 "WriteSetting Quorvel/WindowPos/Left=4035"};
  // Opening the menu or moving the window counts as using it, so it stays shown and Mini=no is
  // stored. Minimising hides it once the tray comes, whatever the start was, and an untouched
  // window follows its stored setting.
  const Case cases[] = {
      {"hidden start, untouched", "yes", Before::kNothing, false, hidden_writes},
      {"hidden start, menu opened", "yes", Before::kMenu, true, shown_writes},
      {"hidden start, moved", "yes", Before::kMove, true, moved_writes},
      {"hidden start, minimised", "yes", Before::kMinimise, false, hidden_writes},
      {"shown start, untouched", nullptr, Before::kNothing, true, shown_writes},
      {"shown start, minimised", nullptr, Before::kMinimise, false, hidden_writes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.tray.available = false;
    if (c.mini) p.store.Seed(kSectionWindowPos, kKeyMini, c.mini);
    FrmQuorvel form(p.Parts());
    p.window.resize_handler = &form;
    form.Start();
    // A tick passes before the tray appears. It must not count as something the user did, or the
    // untouched hidden start would stay shown.
    form.Timer1_Timer();
    switch (c.before) {
      case Before::kNothing:
        break;
      case Before::kMenu:
        form.outputs_MouseDown(kRightButton, 0, 0, 0);
        break;
      case Before::kMove:
        p.window.SetTop(2400);
        break;
      case Before::kMinimise:
        p.window.SetState(WindowState::kMinimised);
        ASSERT_TRUE(p.window.Visible()) << "a minimised window without a tray must stay reachable";
        break;
    }
    p.tray.available = true;
    form.TrayIcon1_HostChanged();
    EXPECT_EQ(p.window.Visible(), c.shown_after);
    // Once a tray is there the window has no taskbar button, shown or hidden.
    EXPECT_FALSE(p.window.taskbar_button());
    if (!c.shown_after) {
      EXPECT_EQ(form.State(), WindowState::kMinimised);
    }
    p.ClearLog();
    form.mnuQuit_Click();
    std::vector<std::string> expected = c.exit_writes;
    expected.push_back("TrayIcon1.IconVisible=false");
    expected.push_back("Process.End");
    EXPECT_EQ(p.log, expected);
  }
}

TEST(TrayLate, AShutdownBeforeTheTrayComesKeepsAStoredHiddenState) {
  FakePlatform p;
  p.tray.available = false;
  p.store.Seed(kSectionWindowPos, kKeyMini, "yes");
  p.store.Seed(kSectionWindowPos, kKeyTop, "777");
  FrmQuorvel form(p.Parts());
  p.window.resize_handler = &form;
  form.Start();
  form.Timer1_Timer();
  // The window is on the screen only because there was no tray to hide it in. The shutdown
  // therefore stores it as hidden and leaves the edges alone, as it does for a window that really
  // is hidden.
  ASSERT_TRUE(p.window.Visible());
  p.ClearLog();
  std::int16_t cancel = 0;
  form.Form_Unload(cancel);
  EXPECT_THAT(p.log, ElementsAre("WriteSetting Quorvel/WindowPos/Mini=yes",
                                 "TrayIcon1.IconVisible=false", "Process.End"));
  EXPECT_EQ(p.store.Peek(kSectionWindowPos, kKeyTop), "777");
}

// The tray goes and does not come back within the grace: the next tick past it acts.
void LoseTray(FakePlatform& p, FrmQuorvel& form) {
  p.tray.available = false;
  form.TrayIcon1_HostChanged();
  p.clock.now += kTrayGraceMs;
  form.Timer1_Timer();
}

TEST(TrayLost, AHiddenWindowComesBackWhenTheTrayGoesAndHidesAgainWhenItReturns) {
  FakePlatform p;
  FrmQuorvel form(p.Parts());
  p.window.resize_handler = &form;
  form.Start();
  p.window.SetState(WindowState::kMinimised);
  ASSERT_FALSE(p.window.Visible());

  LoseTray(p, form);
  EXPECT_TRUE(p.window.Visible());
  EXPECT_EQ(p.window.State(), WindowState::kNormal);
  EXPECT_TRUE(p.window.taskbar_button());
  p.ClearLog();
  form.TrayIcon1_HostChanged();  // told again: nothing more happens
  EXPECT_THAT(p.log, IsEmpty());

  p.tray.available = true;
  form.TrayIcon1_HostChanged();
  EXPECT_FALSE(p.window.Visible());
  EXPECT_FALSE(p.window.taskbar_button());
}

TEST(TrayLost, TheWindowManagersFirstPlacingOfTheWindowShownForTheLostTrayIsNoMove) {
  FakePlatform p;
  p.store.Seed(kSectionWindowPos, kKeyMini, "yes");
  FrmQuorvel form(p.Parts());
  p.window.resize_handler = &form;
  form.Start();
  LoseTray(p, form);
  ASSERT_TRUE(p.window.Visible());
  p.window.SetTop(1800);  // framed where the window manager puts it, before the next tick
  form.Timer1_Timer();
  p.tray.available = true;
  form.TrayIcon1_HostChanged();
  EXPECT_FALSE(p.window.Visible());
}

TEST(TrayLost, AShownWindowGetsATaskbarButtonAndMinimisingKeepsItThere) {
  FakePlatform p;
  FrmQuorvel form(p.Parts());
  p.window.resize_handler = &form;
  form.Start();
  LoseTray(p, form);
  EXPECT_TRUE(p.window.taskbar_button());
  p.window.SetState(WindowState::kMinimised);
  EXPECT_TRUE(p.window.Visible());
  EXPECT_TRUE(p.window.taskbar_button());
  p.ClearLog();
  form.mnuQuit_Click();  // the user's own window: the usual writes
  EXPECT_EQ(p.log.front(), "WriteSetting Quorvel/WindowPos/Mini=no");
}

TEST(TrayLost, ShutdownWhileShownOnlyForTheLostTrayStoresHidden) {
  FakePlatform p;
  FrmQuorvel form(p.Parts());
  p.window.resize_handler = &form;
  form.Start();
  p.window.SetState(WindowState::kMinimised);
  LoseTray(p, form);
  p.ClearLog();
  form.mnuQuit_Click();
  EXPECT_THAT(p.log, ElementsAre("WriteSetting Quorvel/WindowPos/Mini=yes",
                                 "TrayIcon1.IconVisible=false", "Process.End"));
}

// A host that does not hold the icon: the tray gone, or a host that dropped the icon or never
// took it. The window hidden in it comes back only once that has lasted the grace; a host that
// holds the icon again before then leaves it hidden, and one that takes it later hides it again.
TEST(TrayHold, AHiddenWindowComesBackOnlyWhenNoHostHasHeldTheIconForTheGrace) {
  enum class Loss { kTrayGone, kDropped, kNeverTaken };
  struct Case {
    const char* name;
    Loss loss;
    std::uint64_t back_after_ms;  // the host holds it again after this; 0: never
    bool shown;                   // at the end of the grace
  };
  const Case cases[] = {
      {"a panel restart within the grace", Loss::kTrayGone, 1500, false},
      {"a dropped icon registered again within the grace", Loss::kDropped, 1000, false},
      {"an icon taken a moment after the start", Loss::kNeverTaken, 1500, false},
      {"the tray gone for good", Loss::kTrayGone, 0, true},
      {"the icon dropped for good", Loss::kDropped, 0, true},
      {"an icon offered at the start and never taken", Loss::kNeverTaken, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.store.Seed(kSectionWindowPos, kKeyMini, "yes");
    if (c.loss == Loss::kNeverTaken) p.tray.held = false;
    FrmQuorvel form(p.Parts());
    p.window.resize_handler = &form;
    form.Start();
    form.Timer1_Timer();
    ASSERT_FALSE(p.window.Visible());
    switch (c.loss) {
      case Loss::kTrayGone:
        p.tray.available = false;
        form.TrayIcon1_HostChanged();
        break;
      case Loss::kDropped:
        p.tray.held = false;
        form.TrayIcon1_HostChanged();
        break;
      case Loss::kNeverTaken:
        break;
    }
    for (std::uint64_t ms = 500; ms <= kTrayGraceMs + 500; ms += 500) {
      p.clock.now = ms;
      if (ms == c.back_after_ms) {
        p.tray.available = true;
        p.tray.held = true;
        form.TrayIcon1_HostChanged();
      }
      form.Timer1_Timer();
      if (ms < kTrayGraceMs) {
        EXPECT_FALSE(p.window.Visible()) << "shown " << ms << " ms after the tray let go";
      }
    }
    EXPECT_EQ(p.window.Visible(), c.shown);
    EXPECT_EQ(p.window.taskbar_button(), c.shown);
    if (!c.shown) continue;
    // A host that takes the icon afterwards takes the untouched window back at once.
    p.tray.available = true;
    p.tray.held = true;
    form.TrayIcon1_HostChanged();
    EXPECT_FALSE(p.window.Visible());
    EXPECT_EQ(form.State(), WindowState::kMinimised);
  }
}

}  // namespace
}  // namespace quorvel
