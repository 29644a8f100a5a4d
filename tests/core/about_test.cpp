// The About box: one at most, centred when it opens, closed by any of its clicks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "about/frm_about.h"
#include "fake/fake_platform.h"
#include "mainwindow/frm_quorvel.h"

namespace quorvel {
namespace {

using fake::FakePlatform;
using testing::ElementsAre;

TEST(CentredEdge, RoundsHalfToEvenThenHalvesTowardZero) {
  struct Case {
    float screen;
    float box;
    int edge;
  };
  const Case cases[] = {
      {15360, 5955, 4702},  // 9405 gives 4702, not 4702.5
      {2000, 2101, -50},    // -101 gives -50
      {100, 100, 0},
      {10.5f, 0, 5},  // 10.5 rounds to 10
      {11.5f, 0, 6},  // 11.5 rounds to 12
      {0, 10.5f, -5},
      {0, 11.5f, -6},
      {9405.4f, 0, 4702},
      {9405.6f, 0, 4703},
      {1e30f, 0, 1'000'000'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentredEdge(c.screen, c.box), c.edge) << c.screen << " - " << c.box;
  }
}

class About : public testing::Test {
 protected:
  void SetUp() {
    form.Start();
    p.ClearLog();
  }
  FakePlatform p;
  FrmQuorvel form{p.Parts()};
};

TEST_F(About, FirstOpenCreatesAndCentresTheBoxThenShowsIt) {
  p.factory.outer_width = 2595;
  p.factory.outer_height = 1950;
  form.mnuabout_Click();
  // (15360 - 2595) / 2 and (11520 - 1950) / 2, whole numbers toward zero.
  EXPECT_THAT(p.log,
              ElementsAre("frmAbout.Create", "frmAbout.Move 6382,4785", "frmAbout.Visible=true"));
  ASSERT_NE(form.About(), nullptr);
}

TEST_F(About, ASecondOpenOnlyShowsAndActivatesTheSameBox) {
  form.mnuabout_Click();
  p.factory.last->Move(10, 20);  // the user dragged it away
  p.ClearLog();
  form.mnuabout_Click();
  EXPECT_THAT(p.log, ElementsAre("frmAbout.Visible=true", "frmAbout.Activate"));
  EXPECT_EQ(p.factory.created, 1);
  EXPECT_EQ(p.factory.last->Left(), 10.0f);
}

TEST_F(About, EachClickHandlerClosesTheBoxAndTheNextOpenMakesANewOne) {
  // The window manager's close (the box has no close button of its own) closes it too.
  const auto wm_close = [](FrmAbout& box) {
    std::int16_t cancel = 1;
    box.Form_Unload(cancel);
    EXPECT_EQ(cancel, 0);
  };
  const std::vector<std::function<void(FrmAbout&)>> handlers = {
      std::mem_fn<void()>(&FrmAbout::Command1_Click), std::mem_fn<void()>(&FrmAbout::Form_Click),
      std::mem_fn<void()>(&FrmAbout::Label1_Click),   std::mem_fn<void()>(&FrmAbout::Label2_Click),
      std::mem_fn<void()>(&FrmAbout::Label3_Click),   wm_close};
  int expected_boxes = 0;
  for (const auto& handler : handlers) {
    form.mnuabout_Click();
    ++expected_boxes;
    fake::FakeWindow* box = p.factory.last;
    handler(*p.factory.last_events);
    EXPECT_TRUE(box->closed());
    EXPECT_EQ(form.About(), nullptr);
    handler(*p.factory.last_events);  // a click that arrives late closes nothing twice
    EXPECT_EQ(p.log.back(), "frmAbout.Close");
    EXPECT_EQ(std::count(p.log.begin(), p.log.end(), "frmAbout.Close"), 1);
    p.ClearLog();
  }
  EXPECT_EQ(p.factory.created, expected_boxes);
}

TEST_F(About, OpensWhileTheMainWindowIsHiddenAndLeavesItHidden) {
  p.window.SetState(WindowState::kMinimised);
  form.Form_Resize();
  form.mnuabout_Click();
  EXPECT_NE(form.About(), nullptr);
  EXPECT_FALSE(p.window.Visible());
}

}  // namespace
}  // namespace quorvel
