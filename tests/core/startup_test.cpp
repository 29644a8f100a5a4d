// frmQuorvel's start: the four stored settings read, then applied in their order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "mainwindow/frm_quorvel.h"
#include "settings/settings.h"

namespace quorvel {
namespace {

using fake::FakePlatform;
using testing::ElementsAre;

const char* const kReads[] = {
    "ReadSetting Quorvel/WindowPos/Top",
    "ReadSetting Quorvel/WindowPos/Left",
    "ReadSetting Quorvel/WindowPos/Mini",
    "ReadSetting Quorvel/Options/Top",
};

class Startup : public testing::Test {
 protected:
  void Seed(const char* top, const char* left, const char* mini, const char* on_top) {
    if (top) p.store.Seed(kSectionWindowPos, kKeyTop, top);
    if (left) p.store.Seed(kSectionWindowPos, kKeyLeft, left);
    if (mini) p.store.Seed(kSectionWindowPos, kKeyMini, mini);
    if (on_top) p.store.Seed(kSectionOptions, kKeyOnTopWritten, on_top);
  }
  // The calls Form_Load made after its four reads, which must come first and in order.
  std::vector<std::string> Load() {
    form.Form_Load();
    EXPECT_GE(p.log.size(), 4u);
    for (std::size_t i = 0; i < 4 && i < p.log.size(); ++i) EXPECT_EQ(p.log[i], kReads[i]);
    return {p.log.begin() + std::min<std::ptrdiff_t>(4, std::ssize(p.log)), p.log.end()};
  }

  FakePlatform p;
  FrmQuorvel form{p.Parts()};
};

TEST_F(Startup, FirstRunChangesNothing) {
  EXPECT_TRUE(Load().empty());
  EXPECT_FALSE(p.window.topmost());
  EXPECT_FALSE(p.mnualwaystop.Checked());
}

TEST_F(Startup, AppliesOnTopThenHiddenThenTopThenLeft) {
  Seed("1200", "-300", "yes", "yes");
  p.window.resize_handler = &form;  // minimising runs the resize handler at once, as for real
  EXPECT_THAT(Load(),
              ElementsAre("SetWindowPos frmQuorvel HWND_TOPMOST", "mnualwaystop.Checked=true",
                          "frmQuorvel.Visible=false", "frmQuorvel.Move -300,1200"));
  // The window system keeps no state for a hidden window: the handlers hold it as minimised.
  EXPECT_EQ(form.State(), WindowState::kMinimised);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(p.window.Visible());
  // Restored from the tray, it is still topmost, with the check mark.
  form.TrayIcon1_LeftDoubleClick();
  EXPECT_TRUE(p.window.topmost());
  EXPECT_TRUE(p.mnualwaystop.Checked());
}

// Only "yes" in lower case is yes, for the flag text itself and for the start-up that reads "Mini"
// and "Top" with it ("yes" applying both is AppliesOnTopThenHiddenThenTopThenLeft).
TEST_F(Startup, OnlyTheExactLowerCaseYesCounts) {
  EXPECT_TRUE(IsYes("yes"));
  for (const char* text : {"", "no", "Yes", "YES", " yes", "yes ", "y", "yes\n", "true", "1"}) {
    EXPECT_FALSE(IsYes(text)) << '"' << text << '"';
    FakePlatform q;
    q.store.Seed(kSectionWindowPos, kKeyMini, text);
    q.store.Seed(kSectionOptions, kKeyOnTopRead, text);
    FrmQuorvel f(q.Parts());
    f.Start();
    EXPECT_FALSE(q.window.topmost()) << text;
    EXPECT_FALSE(q.mnualwaystop.Checked()) << text;
    EXPECT_EQ(f.State(), WindowState::kNormal) << text;
    EXPECT_TRUE(q.window.Visible()) << text;
  }
}

TEST_F(Startup, OnTopWrittenInLowerCaseIsReadAsTop) {
  p.store.WriteSetting(kAppName, kSectionOptions, "top", "yes");
  p.ClearLog();
  EXPECT_THAT(Load(),
              ElementsAre("SetWindowPos frmQuorvel HWND_TOPMOST", "mnualwaystop.Checked=true"));
}

TEST_F(Startup, EachEdgeIsAppliedOrIgnoredOnItsOwn) {
  struct Case {
    const char* top;
    const char* left;
    std::vector<std::string> applied;
  };
  // An edge not applied is not given ("-"), so the window system keeps it at the designed place.
  const Case cases[] = {
      {"45000", "2000", {"frmQuorvel.Move 2000,-"}},
      {"1500", "45000", {"frmQuorvel.Move -,1500"}},
      {"45000.0", "45000", {"frmQuorvel.Move -,45000"}},
      {nullptr, "2000", {"frmQuorvel.Move 2000,-"}},
      {"", "", {}},
      {"1860", nullptr, {"frmQuorvel.Move -,1860"}},
      {"1500", "3000", {"frmQuorvel.Move 3000,1500"}},
      // Texts that are no window edge at all are ignored, never applied as nonsense.
      {"junk", "12abc", {}},
      {"nan", "inf", {}},
      {"1e999", "-1e999", {}},
      {"99999999999999999999999999999999999999999999", "-4000000000", {}},
      {"-15", "600000", {"frmQuorvel.Move -,-15"}},
  };
  for (const Case& c : cases) {
    FakePlatform q;
    if (c.top) q.store.Seed(kSectionWindowPos, kKeyTop, c.top);
    if (c.left) q.store.Seed(kSectionWindowPos, kKeyLeft, c.left);
    q.ClearLog();
    FrmQuorvel f(q.Parts());
    f.Form_Load();
    const std::vector<std::string> applied(q.log.begin() + 4, q.log.end());
    EXPECT_EQ(applied, c.applied) << (c.top ? c.top : "(absent)") << " / "
                                  << (c.left ? c.left : "(absent)");
  }
}

TEST_F(Startup, ReadsAFractionWrittenUnderEitherLocale) {
  struct Case {
    const char* separator;
    const char* top;
    const char* left;
    const char* move;  // nullptr: the window stays at its designed place
  };
  const Case cases[] = {
      {",", "1860,5", "120.5", "frmQuorvel.Move 120.5,1860.5"},
      {".", "3000,5", "4500.5", "frmQuorvel.Move 4500.5,3000.5"},
      {",", "3000.5", "1,5,0", "frmQuorvel.Move -,3000.5"},  // nonsense is never applied
      {".", "1.234,5", "1,234.5", nullptr},
  };
  for (const Case& c : cases) {
    FakePlatform q;
    q.locale.separator = c.separator;
    q.store.Seed(kSectionWindowPos, kKeyTop, c.top);
    q.store.Seed(kSectionWindowPos, kKeyLeft, c.left);
    FrmQuorvel f(q.Parts());
    q.log.clear();
    f.Form_Load();
    std::vector<std::string> moves;
    for (const std::string& entry : q.log) {
      if (entry.starts_with("frmQuorvel.Move")) moves.push_back(entry);
    }
    EXPECT_EQ(moves, c.move ? std::vector<std::string>{c.move} : std::vector<std::string>{})
        << c.top << " " << c.left << " under " << c.separator;
  }
}

TEST_F(Startup, StartShowsTheWindowUnlessItStartsInTheTray) {
  form.Start();
  EXPECT_TRUE(p.window.Visible());
  EXPECT_EQ(p.log.back(), "frmQuorvel.Visible=true");

  FakePlatform q;
  q.store.Seed(kSectionWindowPos, kKeyMini, "yes");
  FrmQuorvel hidden(q.Parts());
  hidden.Start();
  EXPECT_FALSE(q.window.Visible());
  EXPECT_EQ(hidden.State(), WindowState::kMinimised);
  EXPECT_TRUE(q.tray.icon_visible());
}

TEST_F(Startup, WithoutANotificationAreaAHiddenStartShowsTheWindowOnTheTaskbar) {
  p.tray.available = false;
  Seed("1200", nullptr, "yes", nullptr);
  form.Start();
  EXPECT_TRUE(p.window.Visible());
  EXPECT_EQ(form.State(), WindowState::kNormal);
  EXPECT_TRUE(p.window.taskbar_button());
  EXPECT_EQ(p.window.Top(), 1200.0f);
}

}  // namespace
}  // namespace quorvel
