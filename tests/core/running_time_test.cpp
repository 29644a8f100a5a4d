// The running-time breakdown and the readout texts.
#include "readout/running_time.h"
#include "readout/refresh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace quorvel {
namespace {

// The join adds only spaces, so the commas in the expected lines have to come from the word texts,
// such as days1. The order is the left-to-right order of the labels in the window: number first,
// then its word.
std::string WindowLine(const ReadoutTexts& t) {
  return t.outputd + " " + t.days1 + " " + t.outputh + " " + t.hours1 + " " + t.outputm + " " +
         t.minutes1 + " " + t.outputs + " " + t.seconds1;
}

struct Example {
  std::uint64_t count;
  const char* window;
  const char* tip;
  // GoogleTest finds this by argument-dependent lookup and names a failing case by its count;
  // without it the parameter would be printed as raw bytes, pointers included.
  friend void PrintTo(const Example& e, std::ostream* os) { *os << e.count << " ms"; }
};

class WorkedExample : public testing::TestWithParam<Example> {};

TEST_P(WorkedExample, GivesTheWindowLineAndTheTip) {
  const Example& e = GetParam();
  const ReadoutTexts texts = MakeReadoutTexts(SplitRunningTime(e.count));
  // The std::string on one side makes this compare characters; two const char* operands would
  // compare addresses.
  EXPECT_EQ(WindowLine(texts), e.window);
  EXPECT_EQ(texts.tip, e.tip);
}

// Rows sit on both sides of each edge of the rule. Exact halves go to the even second: 1'500 and
// 2'500 both show 02, and 2'501 is the first count to show 03. Days come from the unrounded count,
// so 86'399'500 rounds to 86'400 s, which is 00:00:00, while the day stays 0 until 86'400'000. The
// tip leaves out the day part when it is zero, but the window line keeps it.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkedExample,
    testing::Values(
        Example{0, "0 Days, 0 Hours, 00 Minutes, 00 Seconds",
                "Quorvel: 0 Hours, 00 Minutes, 00 Seconds"},
        Example{999, "0 Days, 0 Hours, 00 Minutes, 01 Second",
                "Quorvel: 0 Hours, 00 Minutes, 01 Second"},
        Example{1'500, "0 Days, 0 Hours, 00 Minutes, 02 Seconds",
                "Quorvel: 0 Hours, 00 Minutes, 02 Seconds"},
        Example{2'500, "0 Days, 0 Hours, 00 Minutes, 02 Seconds",
                "Quorvel: 0 Hours, 00 Minutes, 02 Seconds"},
        Example{2'501, "0 Days, 0 Hours, 00 Minutes, 03 Seconds",
                "Quorvel: 0 Hours, 00 Minutes, 03 Seconds"},
        Example{59'500, "0 Days, 0 Hours, 01 Minute, 00 Seconds",
                "Quorvel: 0 Hours, 01 Minute, 00 Seconds"},
        Example{3'599'500, "0 Days, 1 Hour, 00 Minutes, 00 Seconds",
                "Quorvel: 1 Hour, 00 Minutes, 00 Seconds"},
        Example{3'600'000, "0 Days, 1 Hour, 00 Minutes, 00 Seconds",
                "Quorvel: 1 Hour, 00 Minutes, 00 Seconds"},
        Example{86'399'499, "0 Days, 23 Hours, 59 Minutes, 59 Seconds",
                "Quorvel: 23 Hours, 59 Minutes, 59 Seconds"},
        Example{86'399'500, "0 Days, 0 Hours, 00 Minutes, 00 Seconds",
                "Quorvel: 0 Hours, 00 Minutes, 00 Seconds"},
        Example{86'399'999, "0 Days, 0 Hours, 00 Minutes, 00 Seconds",
                "Quorvel: 0 Hours, 00 Minutes, 00 Seconds"},
        Example{86'400'000, "1 Day, 0 Hours, 00 Minutes, 00 Seconds",
                "Quorvel: 1 Day, 0 Hours, 00 Minutes, 00 Seconds"},
        Example{90'061'000, "1 Day, 1 Hour, 01 Minute, 01 Second",
                "Quorvel: 1 Day, 1 Hour, 01 Minute, 01 Second"},
        Example{93'784'000, "1 Day, 2 Hours, 03 Minutes, 04 Seconds",
                "Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds"},
        Example{262'861'000, "3 Days, 1 Hour, 01 Minute, 01 Second",
                "Quorvel: 3 Days, 1 Hour, 01 Minute, 01 Second"},
        Example{3'000'000'000, "34 Days, 17 Hours, 20 Minutes, 00 Seconds",
                "Quorvel: 34 Days, 17 Hours, 20 Minutes, 00 Seconds"},
        Example{4'294'967'295, "49 Days, 17 Hours, 02 Minutes, 47 Seconds",
                "Quorvel: 49 Days, 17 Hours, 02 Minutes, 47 Seconds"},
        // Past the old 32-bit wrap the same rule goes on rather than falling back to zero.
        Example{4'294'967'296, "49 Days, 17 Hours, 02 Minutes, 47 Seconds",
                "Quorvel: 49 Days, 17 Hours, 02 Minutes, 47 Seconds"},
        Example{4'294'968'296, "49 Days, 17 Hours, 02 Minutes, 48 Seconds",
                "Quorvel: 49 Days, 17 Hours, 02 Minutes, 48 Seconds"},
        Example{100 * kMillisecondsPerDay + 3'723'000, "100 Days, 1 Hour, 02 Minutes, 03 Seconds",
                "Quorvel: 100 Days, 1 Hour, 02 Minutes, 03 Seconds"},
        Example{36'500 * kMillisecondsPerDay, "36500 Days, 0 Hours, 00 Minutes, 00 Seconds",
                "Quorvel: 36500 Days, 0 Hours, 00 Minutes, 00 Seconds"}));

// A day is 86'400 s, an even number, so the tie at day - 500 rounds up to midnight for every k,
// while the day count, taken from the exact milliseconds, is still k - 1.
TEST(SplitRunningTime, TheHalfSecondBeforeEachDayShowsThePreviousDayAtZero) {
  for (std::uint64_t k = 1; k <= 60; ++k) {
    const std::uint64_t day = k * kMillisecondsPerDay;
    for (std::uint64_t count : {day - 500, day - 250, day - 1}) {
      EXPECT_EQ(SplitRunningTime(count), (RunningTime{k - 1, 0, 0, 0})) << count;
    }
    // One millisecond earlier the fraction is .499, which rounds down to 23:59:59.
    EXPECT_EQ(SplitRunningTime(day - 501), (RunningTime{k - 1, 23, 59, 59})) << k;
    EXPECT_EQ(SplitRunningTime(day), (RunningTime{k, 0, 0, 0})) << k;
  }
}

// Rounding by adding 500 to the count first would wrap here, to 499. The day count is checked
// exactly, the other fields only for their ranges.
TEST(SplitRunningTime, TheLargestCountDoesNotOverflow) {
  const RunningTime time = SplitRunningTime(UINT64_MAX);
  EXPECT_EQ(time.days, UINT64_MAX / kMillisecondsPerDay);
  EXPECT_LT(time.hours, 24u);
  EXPECT_LT(time.minutes, 60u);
  EXPECT_LT(time.seconds, 60u);
  const std::string tip = MakeReadoutTexts(time).tip;
  // rfind with position 0 can match only at the start, so this checks that the tip begins with the
  // whole, unshortened day count.
  EXPECT_EQ(tip.rfind("Quorvel: " + std::to_string(time.days) + " Days, ", 0), 0u) << tip;
}

// Times are given directly, so a failure here lies in the texts and not in the split.
TEST(MakeReadoutTexts, WordsAreSingularOnlyForOneAndNumbersPadOnlyMinutesAndSeconds) {
  struct Case {
    RunningTime time;
    const char* line;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, "1 Day, 1 Hour, 01 Minute, 01 Second"},
      {{0, 0, 0, 0}, "0 Days, 0 Hours, 00 Minutes, 00 Seconds"},
      {{2, 2, 2, 2}, "2 Days, 2 Hours, 02 Minutes, 02 Seconds"},
      {{10, 3, 9, 10}, "10 Days, 3 Hours, 09 Minutes, 10 Seconds"},
      {{49, 23, 59, 59}, "49 Days, 23 Hours, 59 Minutes, 59 Seconds"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowLine(MakeReadoutTexts(c.time)), c.line);
}

// The first fill has a day part in its tip and the next count, 0, has none, so text left over from
// the earlier fill would show. The later counts bring the day part back, drop it and bring it back
// again.
TEST(MakeReadoutTexts, ReusedStorageGivesTheSameTextsAsFreshOnes) {
  ReadoutTexts reused = MakeReadoutTexts(SplitRunningTime(262'861'000));
  for (std::uint64_t count : {0ull, 93'784'000ull, 999ull, 4'294'967'295ull}) {
    MakeReadoutTexts(SplitRunningTime(count), reused);
    EXPECT_EQ(reused, MakeReadoutTexts(SplitRunningTime(count))) << count;
  }
}

// The same rule computed independently, in floating point.
RunningTime SplitInFloatingPoint(std::uint64_t count) {
  // The counts used here are far below 2^53, so the conversion is exact, and so is a quotient that
  // ends in .5; ties therefore reach nearbyint as true ties.
  const double s = static_cast<double>(count) / 1000.0;
  // Taken from s and not from the rounded t; with t, 86'399'500 would already count as day 1.
  const auto days = static_cast<std::uint64_t>(std::trunc(s / 86'400.0));
  const double t = std::nearbyint(s);  // default rounding: half to even
  const double r = std::fmod(t, 86'400.0);
  return RunningTime{days, static_cast<unsigned>(std::trunc(r / 3'600.0)),
                     static_cast<unsigned>(std::trunc(std::fmod(r, 3'600.0) / 60.0)),
                     static_cast<unsigned>(std::fmod(r, 60.0))};
}

// The fixed seed repeats the same counts on each run with the same standard library.
TEST(SplitRunningTime, AgreesWithTheFloatingPointRuleOnAMillionCounts) {
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<std::uint64_t> below_2_32(0, 4'294'967'295);
  std::vector<std::uint64_t> counts = {0,   1,     499,   500,   501,
                                       999, 1'000, 1'500, 2'500, 4'294'967'295};
  // Each day boundary is covered millisecond by millisecond for just over a second on both sides,
  // which takes in the tie at -500; random counts fill the rest.
  for (std::uint64_t k = 1; k <= 49; ++k) {
    for (std::int64_t d = -1'001; d <= 1'001; ++d) {
      counts.push_back(
          static_cast<std::uint64_t>(static_cast<std::int64_t>(k * kMillisecondsPerDay) + d));
    }
  }
  while (counts.size() < 1'000'000) counts.push_back(below_2_32(random));
  for (std::uint64_t count : counts) {
    // ASSERT stops at the first mismatch, which keeps a broken rule from printing up to a million
    // failures.
    ASSERT_EQ(SplitRunningTime(count), SplitInFloatingPoint(count)) << count;
  }
}

// Timer1 started at any moment of a second, and each tick late by up to 0.45 s: from the second
// tick on, every tick shows the next second, none twice and none skipped.
TEST(NextTickWaitMs, EveryTickShowsTheNextSecondWhateverItsStartAndLateness) {
  // Folds the time into one running number of seconds so that successive ticks can be compared.
  // Near midnight it would fall back, as the day lags the rounded time, but 120 ticks from these
  // starts end before 191 s.
  const auto second_shown = [](std::uint64_t count) {
    const RunningTime t = SplitRunningTime(count);
    return ((t.days * 24ULL + t.hours) * 60 + t.minutes) * 60 + t.seconds;
  };
  std::minstd_rand lateness_of(7);
  // The starts lie on both sides of the half second, where NextTickWaitMs changes its rule: 10'499
  // waits 501 ms to the whole second, 10'501 waits the capped 1050 ms.
  for (const std::uint64_t start :
       {10'000ULL, 10'001ULL, 10'300ULL, 10'499ULL, 10'500ULL, 10'501ULL, 10'700ULL, 10'999ULL}) {
    std::uint64_t count = start;
    std::uint64_t shown = second_shown(count);
    for (int tick = 0; tick < 120; ++tick) {
      const unsigned wait = NextTickWaitMs(count, 1000);
      ASSERT_GE(wait, 500U) << "tick " << tick << " from " << start;
      ASSERT_LE(wait, 1050U) << "tick " << tick << " from " << start;
      // The lateness is 0 to 449 ms, under the half second that the wait allows for. The next wait
      // is worked out from the late count, so lateness does not add up: a tick at 12'300 waits 700
      // ms.
      count += wait + lateness_of() % 450;
      const std::uint64_t now = second_shown(count);
      // A start on the very half second may show either of its two seconds (an exact half rounds
      // to the even one), so the tick after it may pass one by.
      if (tick > 0) {
        // From 10'500, which shows 10, the first wait of 1050 ms leads to 11'550 or later, which
        // shows 12; that is the step tick 0 is excused from.
        ASSERT_EQ(now, shown + 1) << "tick " << tick << " from " << start << " at " << count
                                  << " ms";
      }
      // Updated on tick 0 too, so tick 1 is compared with what that tick really showed.
      shown = now;
    }
  }
}

}  // namespace
}  // namespace quorvel
