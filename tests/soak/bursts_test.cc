// BurstMaker: the soak's input keeps the rules the soak relies on, and comes
// as often as its weights say.
#include "tests/soak/bursts.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

// 25 rows of 80 blanks with `text` from column 1 of `row`.
std::vector<std::string> ScreenWith(std::vector<std::pair<int, std::string>> lines) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  for (const auto& [row, text] : lines) rows[row - 1].replace(0, text.size(), text);
  return rows;
}

const std::vector<std::string> kTitle = ScreenWith({{1, "VHS Quillmere"}});
const std::vector<std::string> kTapeType =
    ScreenWith({{1, "VHS Quillmere"}, {3, "Enter tape type (T-60, T-120, T-180) : T-"}});
const std::vector<std::string> kSpeed =
    ScreenWith({{1, "VHS Quillmere"},
                {3, "Enter tape type (T-60, T-120, T-180) : T-60"},
                {5, "Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP : "}});
const std::vector<std::string> kHourCounter =
    ScreenWith({{1, "VHS Quillmere"},
                {3, "Enter tape type (T-60, T-120, T-180) : T-60"},
                {5, "Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP : 2"},
                {7, "Default 1st Hour Counter is  2110 , Enter New Value or C/R "}});
const std::vector<std::string> kCounter =
    ScreenWith({{1, "               Quillmere"},
                {3, "               Enter a Counter Value of zero to end"},
                {6, "    Tape Type is T-60   Tape Speed is SP    1st Hour Counter is  2110 "},
                {12, "               Enter counter "}});

// The columns where the program's fields start, as the screens place them.
TEST(Bursts, FieldOfEachScreen) {
  struct Case {
    const std::vector<std::string>* rows;
    Prompt prompt;
    int column;
  };
  const Case cases[] = {
      {&kTitle, Prompt::kTitle, 0},
      {&kTapeType, Prompt::kTapeType, 42},
      {&kSpeed, Prompt::kSpeed, 61},  // the tape type prompt above it is older
      {&kHourCounter, Prompt::kHourCounter, 60},
      {&kCounter, Prompt::kCounter, 30},
  };
  for (const Case& c : cases) {
    const Field field = FieldOf(*c.rows);
    EXPECT_EQ(Name(field.prompt), Name(c.prompt));
    EXPECT_EQ(field.column, c.column) << Name(c.prompt);
  }
  EXPECT_EQ(FieldOf(ScreenWith({})).prompt, Prompt::kUnknown);
}

TEST(Bursts, DigitsAndEnterTheBytesMayType) {
  struct Case {
    std::string bytes;
    std::vector<int> digits;
    bool enter;
  };
  const Case cases[] = {
      {"120", {1, 2, 0}, false},
      {"7\r", {7}, true},
      {"\n", {}, true},
      {"\x1bOp\x1bOy", {0, 9}, true},  // the keypad's digits; any ESC O may be its Enter
      {"\x1b[15~3", {3}, false},       // a sequence's parameters are no digits
      {"\x1b[1;5C", {}, false},
      {"\x1b[12", {}, false},  // cut short: nothing after it counts
      {"ab-+", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PotentialDigits(c.bytes), c.digits) << c.bytes;
    EXPECT_EQ(MayPressEnter(c.bytes), c.enter) << c.bytes;
  }
}

TEST(Bursts, KindsComeAsOftenAsTheirWeights) {
  int total = 0;
  for (const KindWeight& weight : kKindWeights) total += weight.percent;
  EXPECT_EQ(total, 100);

  constexpr int kDraws = 20000;
  BurstMaker maker(1);
  std::map<Kind, int> drawn;
  for (int i = 0; i < kDraws; ++i) ++drawn[maker.Next(kCounter).kind];
  for (const KindWeight& weight : kKindWeights) {
    // Far wider than the spread of 20,000 draws (under 0.25 points), far
    // narrower than one point of weight.
    EXPECT_NEAR(100.0 * drawn[weight.kind] / kDraws, weight.percent, 0.8) << Name(weight.kind);
  }
}

TEST(Bursts, EveryBurstKeepsTheSoaksRules) {
  BurstMaker maker(7);
  for (const auto* rows : {&kTitle, &kTapeType, &kSpeed, &kHourCounter, &kCounter}) {
    const Field field = FieldOf(*rows);
    SCOPED_TRACE(Name(field.prompt));
    for (int i = 0; i < 3000; ++i) {
      const Burst burst = maker.Next(*rows);
      SCOPED_TRACE(burst.what);
      ASSERT_TRUE(!burst.keys.empty() || !burst.bytes.empty() || burst.signal != 0);
      // The break key's byte only ever comes alone, as the break.
      ASSERT_EQ((burst.bytes + burst.later).find('\x1c'), std::string::npos);
      for (const std::string& key : burst.keys) {
        if (key == "C-\\") {
          ASSERT_EQ(burst.kind, Kind::kBreak);
        }
      }
      if (burst.kind == Kind::kBreak) {
        ASSERT_TRUE(burst.bytes.empty() && burst.later.empty());
        ASSERT_TRUE(burst.signal == 0 || burst.signal == SIGINT || burst.signal == SIGQUIT);
        ASSERT_EQ(burst.signal == 0, burst.keys == std::vector<std::string>{"C-\\"});
        // It passes the title like any key; a prompt refuses it and stays.
        ASSERT_EQ(Name(*burst.next),
                  Name(field.prompt == Prompt::kTitle ? Prompt::kTapeType : field.prompt));
      }
      if (burst.kind == Kind::kSplit) {
        ASSERT_FALSE(burst.later.empty());
        ASSERT_LE(burst.pause.count(), 60);
      }
      if (burst.definite && field.prompt != Prompt::kTitle) {
        ASSERT_TRUE(burst.bytes.ends_with('\r'));
        const std::string digits = burst.bytes.substr(0, burst.bytes.size() - 1);
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
        // Leading zeros aside, a reading keeps to a few digits. A long run
        // fills the field to the right edge and goes one to four digits beyond.
        const std::size_t first = digits.find_first_not_of('0');
        ASSERT_LE(first == std::string::npos ? 0 : digits.size() - first, 4u + 4u);
        if (burst.kind == Kind::kLongRun) {
          ASSERT_GE(digits.size(), static_cast<std::size_t>(field.Room()) + 1);
          ASSERT_LE(digits.size(), static_cast<std::size_t>(field.Room()) + 4);
        } else {
          ASSERT_LE(digits.size(), 4u);
        }
      }
    }
  }
}

// A seed gives the same stream every time, so a failing soak can be repeated.
TEST(Bursts, OneSeedOneStream) {
  BurstMaker first(20250611), again(20250611), other(20250612);
  int differs = 0;
  for (int i = 0; i < 200; ++i) {
    const Burst a = first.Next(kCounter), b = again.Next(kCounter), c = other.Next(kCounter);
    ASSERT_EQ(a.what, b.what);
    ASSERT_EQ(a.bytes, b.bytes);
    ASSERT_EQ(a.keys, b.keys);
    ASSERT_EQ(a.signal, b.signal);
    differs += a.bytes != c.bytes || a.keys != c.keys;
  }
  EXPECT_GT(differs, 100);
}

}  // namespace
}  // namespace quillmere::test
