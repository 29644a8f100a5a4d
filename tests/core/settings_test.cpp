// The texts the stored settings hold: window edges as number texts. (The yes/no flags are tested
// with the start-up that reads them, tests/core/startup_test.cpp.)
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "mainwindow/frm_quorvel.h"

namespace quorvel {
namespace {

TEST(NumberText, WritesTheWayTheLocaleWritesNumbers) {
  struct Case {
    float value;
    const char* separator;
    const char* text;
  };
  const Case cases[] = {
      {1860.0f, ".", "1860"},     {1860.5f, ".", "1860.5"},     {1860.5f, ",", "1860,5"},
      {-435.0f, ".", "-435"},     {-12.25f, ",", "-12,25"},     {0.0f, ".", "0"},
      {-0.0f, ".", "0"},          {1234567.0f, ".", "1234567"},  // no digit grouping
      {491505.0f, ".", "491505"}, {0.1f, ".", "0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberText(c.value, c.separator), c.text) << c.value;
  }
}

TEST(NumberText, ReadsBackWhatItWrites) {
  for (float value : {1860.0f, -1860.0f, 1860.5f, 0.1f, 12345.678f, -0.75f, 491505.0f}) {
    for (const char* separator : {".", ","}) {
      const std::string text = FormatNumberText(value, separator);
      EXPECT_EQ(ParseNumberText(text, separator), value) << text;
    }
  }
}

TEST(NumberText, ReadsOnlyNumberTexts) {
  EXPECT_EQ(ParseNumberText("45000.0", "."), 45000.0f);
  EXPECT_EQ(ParseNumberText("+12", "."), 12.0f);
  EXPECT_EQ(ParseNumberText(".5", "."), 0.5f);
  EXPECT_EQ(ParseNumberText("7.", "."), 7.0f);
  for (const char* separator : {".", ",", "\u066B"}) {
    for (const char* text :
         {"",      "-",     ".",       ",",       "abc",     "12abc", "1 860",
          " 1860", "1860 ", "1e5",     "0x10",    "inf",     "nan",   "--5",
          "1.2.3", "1,5,0", "1.234,5", "1,234.5", "3000.,5", "\xff",  "1\u066B5\u066B0"}) {
      EXPECT_FALSE(ParseNumberText(text, separator).has_value())
          << '"' << text << "\" under " << separator;
    }
  }
  // Larger than a float can hold: not finite, so not a number for us.
  EXPECT_FALSE(ParseNumberText(std::string(60, '9'), ".").has_value());
  EXPECT_FALSE(ParseNumberText(std::string(400, '9'), ".").has_value());
}

TEST(NumberText, ReadsWhatAnotherLocaleWrote) {
  // Autostart under one LANG, a terminal under another: the one decimal mark may be either.
  struct Case {
    const char* text;
    const char* separator;  // this start's locale's
    float value;
  };
  const Case cases[] = {
      {"3000.5", ",", 3000.5f},
      {"3000,5", ".", 3000.5f},
      {"3000,5", ",", 3000.5f},
      {"-1500,25", ".", -1500.25f},
      {"1,860", ".", 1.86f},
      {"1.860", ",", 1.86f},
      {"3000\u066B5", "\u066B", 3000.5f},
      {"3000.5", "\u066B", 3000.5f},
      {"3000,5", "\u066B", 3000.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumberText(c.text, c.separator), c.value) << c.text << " under " << c.separator;
  }
}

TEST(NumberText, NeverLongerThanItsBound) {
  for (float value : {-3.4028235e38f, -1.17549435e-38f, -1.4e-45f, -1.1754942e-38f}) {
    for (const char* separator : {".", "\u066B", "a separator longer than any locale's"}) {
      const std::string text = FormatNumberText(value, separator);
      EXPECT_LE(text.size(), kLongestNumberText) << text;
      EXPECT_EQ(ParseNumberText(text, separator).value_or(0.0f), value) << text;
    }
  }
}

TEST(StoredEdge, IgnoresWhatCannotBeAWindowEdge) {
  constexpr float kX11Edge = 32767.0f * 15.0f;  // 16-bit pixel coordinates at 96 dpi
  EXPECT_EQ(StoredEdge("1860", ".", kX11Edge), 1860.0f);
  EXPECT_EQ(StoredEdge("45000.0", ".", kX11Edge), 45000.0f);  // only the exact "45000" is ignored
  EXPECT_EQ(StoredEdge("-45000", ".", kX11Edge), -45000.0f);
  EXPECT_EQ(StoredEdge("491505", ".", kX11Edge), 491505.0f);
  for (const char* text : {"", "45000", "junk", "491520", "-1000000", "99999999999"}) {
    EXPECT_FALSE(StoredEdge(text, ".", kX11Edge).has_value()) << '"' << text << '"';
  }
  // The window system's own limit decides: the same text holds on a screen that reaches further.
  EXPECT_EQ(StoredEdge("491520", ".", 2.0f * kX11Edge), 491520.0f);
}

}  // namespace
}  // namespace quorvel
