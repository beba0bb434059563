#include "flow/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "texts/screens.h"

namespace quillmere {
namespace {

// A screen written from what the user should see: 25 rows of W blanks.
class Expected {
 public:
  explicit Expected(int width = 80) : rows_(kRows, std::string(width, ' ')) {}
  Expected& Put(int row, int column, std::string_view text) {
    rows_[row - 1].replace(column - 1, text.size(), text);
    return *this;
  }
  const std::vector<std::string>& Rows() const { return rows_; }

 private:
  std::vector<std::string> rows_;
};

std::string Pad(int n, std::string_view text) { return std::string(n, ' ') + std::string(text); }

// A whole row: `text` and blanks to column 80.
std::string Line80(std::string_view text) {
  std::string row(text);
  row.resize(80, ' ');
  return row;
}

// Runs the program on `keys`; the run ends where the keys do (as at a hang-up)
// unless the keys reach an end of their own.
ProgramEnd RunWith(HeadlessHost& host, std::string_view keys) {
  host.TypeKeys(keys);
  return RunProgram(host);
}

void ExpectScreen(const HeadlessHost& host, const Expected& expected) {
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(host.Row(row), expected.Rows()[row - 1]) << "row " << row;
  }
}

constexpr ProgramEnd kHungUp{.kind = ProgramEnd::kHangup};

Expected TapeTypeScreen() {
  return Expected().Put(1, 1, "VHS Quillmere").Put(3, 1, screens::kTapeTypePrompt);
}

// Through the title, T-60 at SP, the default one-hour counter.
constexpr std::string_view kToT60SpDefault = " 60\r2\r\r";

Expected ConversionScreen(std::string_view row6) {
  return Expected()
      .Put(1, 1, Pad(15, "Quillmere"))
      .Put(3, 1, Pad(15, "Enter a Counter Value of zero to end"))
      .Put(6, 1, row6);
}

TEST(Program, TitleScreenInBrightWhiteOnMagenta) {
  HeadlessHost host;
  EXPECT_EQ(RunWith(host, ""), kHungUp);
  Expected title;
  title.Put(1, 1, "VHS Quillmere").Put(3, 1, screens::kNotice[0]);
  // The terms, written out here: the MIT licence and no warranty.
  title.Put(5, 1, "You may use, copy, change, publish, give away and sell copies of");
  title.Put(6, 1, "this program under the MIT licence, as long as this notice goes");
  title.Put(7, 1, "with every copy. It comes as is, without warranty of any kind.");
  title.Put(9, 1, screens::kNotice[4]).Put(10, 1, screens::kNotice[5]);
  ExpectScreen(host, title);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(host.At(row, column).attribute, Attribute{0x5F}) << row << "," << column;
    }
  }
  EXPECT_EQ(host.Border(), 5);
  EXPECT_FALSE(host.CursorMarkVisible());
  for (std::string_view line : screens::kNotice) EXPECT_LE(line.size(), 64u) << line;
}

TEST(Program, AnyKeyLeavesTheTitleWithoutATone) {
  for (KeyResult key : {KeyResult("q"), KeyResult("\r"), KeyResult{'\0', ';'}}) {
    HeadlessHost host;
    host.TypeKey(key);
    EXPECT_EQ(RunProgram(host), kHungUp);
    ExpectScreen(host, TapeTypeScreen());
    EXPECT_TRUE(host.Tones().empty());
  }
}

TEST(Program, OneHourPromptShowsTheTableValue) {
  HeadlessHost host;
  EXPECT_EQ(RunWith(host, " 60\r2\r"), kHungUp);
  // The table value as a number item; the field starts at column 60.
  Expected asking = TapeTypeScreen();
  asking.Put(3, 42, "60").Put(5, 1, screens::kSpeedPrompt).Put(5, 61, "2");
  asking.Put(7, 1, "Default 1st Hour Counter is  2110 , Enter New Value or C/R ");
  ExpectScreen(host, asking);
}

TEST(Program, WorkedExampleT60AtSp) {
  HeadlessHost host;
  std::vector<std::string> rows22;  // row 22 at every flush
  host.OnFlush([&](HeadlessHost& h) { rows22.push_back(h.Row(22)); });
  EXPECT_EQ(RunWith(host, std::string(kToT60SpDefault) + "2110\r"), kHungUp);

  const std::string result = Pad(15, "Counter Value of ") + " 2110  is  60 " +
                             " minutes into the tape" + std::string(10, ' ');
  ASSERT_EQ(result.size(), 78u);
  ExpectScreen(host, ConversionScreen(
                         "    Tape Type is T-60   Tape Speed is SP    1st Hour Counter is  2110 ")
                         .Put(12, 1, Pad(15, "Enter counter "))
                         .Put(22, 1, result));
  // The indicator was on the screen, alone on its row, before the result.
  const std::string working = Pad(32, "W O R K I N G") + std::string(35, ' ');
  EXPECT_NE(std::find(rows22.begin(), rows22.end(), working), rows22.end());
}

TEST(Program, CalibratedRunT120AtEp) {
  HeadlessHost host;
  EXPECT_EQ(RunWith(host, " 120\r4\r700\r700\r350\r"), kHungUp);
  const std::string row6 =
      "    Tape Type is T-120   Tape Speed is EP or LP    1st Hour Counter is  700 ";
  ExpectScreen(host,
               ConversionScreen(row6)
                   .Put(12, 1, Pad(15, "Enter counter "))
                   .Put(22, 1, Pad(15, "Counter Value of  350  is  26  minutes into the tape")));
}

TEST(Program, TapeTypeErrorsAndTheRefusedT180) {
  HeadlessHost host;
  // Enter alone, then 180, then 5: each refused; then 060 is T-60.
  EXPECT_EQ(RunWith(host, " \r"), kHungUp);
  ExpectScreen(host, TapeTypeScreen().Put(10, 1, "error - respecify"));

  HeadlessHost t180;
  EXPECT_EQ(RunWith(t180, " 180\r"), kHungUp);
  ExpectScreen(t180, TapeTypeScreen()
                         .Put(3, 42, "180")
                         .Put(10, 1, "Only T-60 & T-120 available")
                         .Put(11, 1, screens::kTapeTypePrompt));

  // After 180, a wrong entry writes over the start of row 10 and asks on row 3.
  HeadlessHost then_wrong;
  EXPECT_EQ(RunWith(then_wrong, " 180\r7\r"), kHungUp);
  ExpectScreen(then_wrong, TapeTypeScreen()
                               .Put(10, 1, "error - respecify available")
                               .Put(11, 1, screens::kTapeTypePrompt)
                               .Put(11, 42, "7"));

  HeadlessHost leading_zero;
  EXPECT_EQ(RunWith(leading_zero, " 060\r"), kHungUp);
  ExpectScreen(leading_zero, TapeTypeScreen().Put(3, 42, "060").Put(5, 1, screens::kSpeedPrompt));
}

TEST(Program, SpeedErrors) {
  for (std::string_view wrong : {"1", "3", "5", "8", ""}) {
    HeadlessHost host;
    EXPECT_EQ(RunWith(host, " 60\r" + std::string(wrong) + "\r"), kHungUp) << wrong;
    ExpectScreen(host, TapeTypeScreen()
                           .Put(3, 42, "60")
                           .Put(5, 1, screens::kSpeedPrompt)
                           .Put(18, 1, "Error - Respecify"));
  }
  for (std::string_view right : {"2", "4", "6"}) {
    HeadlessHost host;
    EXPECT_EQ(RunWith(host, " 60\r" + std::string(right) + "\r"), kHungUp) << right;
    EXPECT_EQ(host.Row(7).substr(0, 28), "Default 1st Hour Counter is ") << right;
  }
}

TEST(Program, AcceptingTheDefaultEqualsTypingIt) {
  HeadlessHost accepted, typed;
  EXPECT_EQ(RunWith(accepted, " 60\r6\r\r770\r"), kHungUp);
  EXPECT_EQ(RunWith(typed, " 60\r6\r770\r770\r"), kHungUp);
  EXPECT_EQ(accepted.Rows(), typed.Rows());
  EXPECT_EQ(accepted.Row(22),
            Line80(Pad(15, "Counter Value of  770  is  59  minutes into the tape")));
}

// Seven digits and the longest labels fill row 6 to column 80, so the first
// prompt stands on row 13; from the second reading on it is back on row 12.
TEST(Program, LongOneHourReadingMovesTheFirstPromptDown) {
  HeadlessHost first;
  EXPECT_EQ(RunWith(first, " 120\r4\r1234567\r"), kHungUp);
  const std::string row6 =
      "    Tape Type is T-120   Tape Speed is EP or LP    1st Hour Counter is  1234567 ";
  ASSERT_EQ(row6.size(), 80u);
  ExpectScreen(first, ConversionScreen(row6).Put(13, 1, Pad(15, "Enter counter ")));

  HeadlessHost second;
  EXPECT_EQ(RunWith(second, " 120\r4\r1234567\r5000000\r"), kHungUp);
  EXPECT_EQ(second.Row(12), Line80(Pad(15, "Enter counter ")));
  // Only row 12 is blanked after a reading, so the first prompt stays on row 13.
  EXPECT_EQ(second.Row(13), Line80(Pad(15, "Enter counter 5000000")));
  // A one-digit-longer result line: its last item starts on row 23.
  EXPECT_EQ(second.Row(22), Line80(Pad(15, "Counter Value of  5000000  is  463 ")));
  EXPECT_EQ(second.Row(23), Line80(" minutes into the tape"));
}

// A result line longer than 80 columns: its last item starts on row 23.
TEST(Program, LongResultLineWrapsItsLastItem) {
  HeadlessHost host;
  EXPECT_EQ(RunWith(host, std::string(kToT60SpDefault) + "99999\r"), kHungUp);
  EXPECT_EQ(host.Row(22), Line80(Pad(15, "Counter Value of  99999  is  22555 ")));
  EXPECT_EQ(host.Row(23), Line80(" minutes into the tape"));
}

TEST(Program, ZeroEndsOnABlackScreen) {
  for (std::string_view zero : {"0", "00", ""}) {
    HeadlessHost host;
    const ProgramEnd end =
        RunWith(host, std::string(kToT60SpDefault) + "2110\r" + std::string(zero) + "\r");
    EXPECT_EQ(end, (ProgramEnd{.kind = ProgramEnd::kNormal})) << zero;
    ExpectScreen(host, Expected());
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(host.At(row, column).attribute, Attribute{0x0F}) << row << "," << column;
      }
    }
    EXPECT_EQ(host.Border(), 0);
    EXPECT_TRUE(host.CursorMarkVisible());
    EXPECT_EQ(host.CursorMark(), (ScreenPosition{2, 1}));
  }
}

// A break while a reading is converted waits for the next key poll: the
// result is written in full, then the field refuses the break with its tone
// and takes the next reading.
TEST(Program, BreakDuringAConversionWaitsForTheNextPoll) {
  HeadlessHost host;
  bool pressed = false;
  std::vector<std::string> rows22;
  host.OnFlush([&](HeadlessHost& h) {
    rows22.push_back(h.Row(22));
    if (!pressed && h.Row(22).find("W O R K I N G") != std::string::npos) {
      h.PressBreak(h.Now());
      pressed = true;
    }
  });
  EXPECT_EQ(RunWith(host, std::string(kToT60SpDefault) + "300000000\r2110\r"), kHungUp);
  ASSERT_TRUE(pressed);
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_NE(std::find_if(rows22.begin(), rows22.end(),
                         [](const std::string& row) {
                           return row.find("Counter Value of  3E+08  is  2.886923E+11") !=
                                  std::string::npos;
                         }),
            rows22.end());
  const std::string second = Pad(15, "Counter Value of  2110  is  60  minutes");
  EXPECT_EQ(host.Row(22).substr(0, second.size()), second);
}

// Counts the keys the program takes.
class CountingHost : public HeadlessHost {
 public:
  std::optional<KeyResult> TakeKey() override {
    std::optional<KeyResult> key = HeadlessHost::TakeKey();
    if (key) ++taken;
    return key;
  }
  long taken = 0;
};

// A paste waits in the type-ahead: a few hundred keys of readings go in
// whole, while of a 10 MB paste at most 1,024 keys are ever held or taken
// (each refused one would cost a tone).
TEST(Program, APasteFillsTheTypeAheadAndNoMore) {
  std::string readings;
  for (int i = 0; i < 200; ++i) readings += "2110\r";
  CountingHost small;
  small.OnFlush([&](HeadlessHost& h) {
    if (h.Row(12).find("Enter counter") != std::string::npos && !readings.empty()) {
      h.Paste(readings + "0\r");  // the zero at key 1,002 ends the run
      readings.clear();
    }
  });
  EXPECT_EQ(RunWith(small, kToT60SpDefault), (ProgramEnd{.kind = ProgramEnd::kNormal}));

  CountingHost big;
  bool pasted = false;
  std::size_t most_waiting = 0;
  big.OnFlush([&](HeadlessHost& h) {
    most_waiting = std::max(most_waiting, h.KeysWaiting());
    if (!pasted && h.Row(12).find("Enter counter") != std::string::npos) {
      h.Paste(std::string(10 << 20, '1'));
      pasted = true;
      most_waiting = std::max(most_waiting, h.KeysWaiting());
    }
  });
  EXPECT_EQ(RunWith(big, kToT60SpDefault), kHungUp);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(most_waiting, 1024u);
  EXPECT_LE(big.taken, static_cast<long>(kToT60SpDefault.size() + 1024));
}

// 39 nines overflow a Single: Enter refuses them with a tone and the field
// stays open for the user to correct them.
TEST(Program, DigitsTooLargeForASingleAreRefused) {
  HeadlessHost host;
  const std::string nines(39, '9');
  EXPECT_EQ(RunWith(host, " " + nines + "\r" + std::string(37, '\b') + "\r"), kHungUp);
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_EQ(host.Tones()[0].sound.frequency, 400);
  // "99" was then taken as a tape type and refused in the normal way.
  EXPECT_EQ(host.Row(10).substr(0, 17), "error - respecify");
}

// Long answers before an error: the blanks go to (3, 40) and (12, 1) exactly,
// so what lies beyond them stays; the prompt then rewrites columns 1 to 41.
TEST(Program, WipesLeaveWhatLiesBeyondThem) {
  HeadlessHost tape_type;
  EXPECT_EQ(RunWith(tape_type, " 1234567\r"), kHungUp);
  ExpectScreen(tape_type, TapeTypeScreen()
                              .Put(3, 42, "   4567")  // 5 blanks from column 40
                              .Put(10, 1, "error - respecify"));

  // A reading of 36 digits reaches column 65: 65 blanks wipe it all.
  HeadlessHost reading;
  EXPECT_EQ(RunWith(reading, std::string(kToT60SpDefault) + "1" + std::string(35, '0') + "\r"),
            kHungUp);
  EXPECT_EQ(reading.Row(12), Line80(Pad(15, "Enter counter ")));
}

// At 40 columns the fit rule and the wrap at the right edge shape every
// screen. Each row below was worked out by hand from the texts and the rules:
// an item that does not fit on the rest of a line starts on the next, a text
// goes on in column 1 of the next row at the edge, and a line end on row 24
// scrolls rows 1 to 24.
TEST(Program, FortyColumns) {
  using screens::kNotice;
  HeadlessHost title(40);
  EXPECT_EQ(RunWith(title, ""), kHungUp);
  ExpectScreen(title, Expected(40)
                          .Put(1, 1, "VHS Quillmere")
                          .Put(3, 1, "Copyright (C) 2026 the Quillmere develop")
                          .Put(4, 1, "ers.")
                          .Put(6, 1, "You may use, copy, change, publish, give")
                          .Put(7, 1, " away and sell copies of")
                          .Put(8, 1, "this program under the MIT licence, as l")
                          .Put(9, 1, "ong as this notice goes")
                          .Put(10, 1, "with every copy. It comes as is, without")
                          .Put(11, 1, " warranty of any kind.")
                          .Put(13, 1, kNotice[4].substr(0, 40))
                          .Put(14, 1, kNotice[4].substr(40))
                          .Put(15, 1, kNotice[5]));

  // The prompts: each field starts where its prompt ended, on the next row.
  HeadlessHost prompts(40);
  EXPECT_EQ(RunWith(prompts, " 60\r2\r"), kHungUp);
  ExpectScreen(prompts, Expected(40)
                            .Put(1, 1, "VHS Quillmere")
                            .Put(3, 1, "Enter tape type (T-60, T-120, T-180) : T")
                            .Put(4, 1, "-60")
                            .Put(5, 1, "Enter Tape Speed - 2 for SP, 4 for EP or")
                            .Put(6, 1, " LP, or 6 for SLP : 2")
                            .Put(7, 1, "Default 1st Hour Counter is  2110 ")
                            .Put(8, 1, ", Enter New Value or C/R "));

  // A wrong tape type: the 5 blanks from (3, 40) do not fit there, so they
  // go to row 4 and wipe the echo.
  HeadlessHost wrong(40);
  EXPECT_EQ(RunWith(wrong, " 7\r"), kHungUp);
  ExpectScreen(wrong, Expected(40)
                          .Put(1, 1, "VHS Quillmere")
                          .Put(3, 1, "Enter tape type (T-60, T-120, T-180) : T")
                          .Put(4, 1, "-")
                          .Put(10, 1, "error - respecify"));

  // A conversion. The indicator does not fit at (22, 33) and stands on row
  // 23; the result line wraps " is " to row 23 and ends at column 40, so its
  // line end comes on row 24 and scrolls everything up one row.
  HeadlessHost conversion(40);
  EXPECT_EQ(RunWith(conversion, std::string(kToT60SpDefault) + "2110\r"), kHungUp);
  ExpectScreen(conversion, Expected(40)
                               .Put(2, 1, "               Enter a Counter Value of ")
                               .Put(3, 1, "zero to end")
                               .Put(6, 1, "    Tape Type is T-60   Tape Speed is SP")
                               .Put(7, 1, "    1st Hour Counter is  2110 ")
                               .Put(12, 1, "               Enter counter ")
                               .Put(13, 26, "ter 2110")  // the 65 blanks end at column 25
                               .Put(21, 1, "               Counter Value of  2110 ")
                               .Put(22, 1, " is  60  minutes into the tape"));

  HeadlessHost exit(40);
  EXPECT_EQ(RunWith(exit, std::string(kToT60SpDefault) + "2110\r0\r"),
            (ProgramEnd{.kind = ProgramEnd::kNormal}));
  ExpectScreen(exit, Expected(40));
  EXPECT_EQ(exit.At(25, 40).attribute, Attribute{0x0F});
  EXPECT_TRUE(exit.CursorMarkVisible());
  EXPECT_EQ(exit.CursorMark(), (ScreenPosition{2, 1}));
}

}  // namespace
}  // namespace quillmere
