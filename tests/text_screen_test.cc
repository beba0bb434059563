/*
 * Checks the 25-row text screen by driving a TextScreen over an in-memory HeadlessHost and reading
 * back the host's cells, border, cursor mark, tone and flush count. Control goes one way: a test
 * moves the cursor, prints items or sets colours on the screen, and the expectations look at what
 * reached the host. Rows and columns count from 1, and rows 1 to 24 scroll while row 25 stays put.
 * Calls that stop the program are wrapped in ExpectEnd, whose result is compared with the expected
 * ProgramEnd. The place codes shown in error messages are checked here too.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless_host.h"
#include "tests/ending.h"
#include "tests/printers.h"

namespace quillmere {
namespace {

constexpr Attribute kWhiteOnBlack{0x07};

// `n` must not be negative: the cast would turn -1 into a huge length and the string constructor
// would throw.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A text whose every character tells where it came from in the item.
std::string Pattern(int n) {
  std::string text;
  // The letters repeat after 26, so in a text of 41 the last one is index 40, 40 % 26 = 14, an
  // 'o'. Zero gives an empty text.
  for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// `text` placed at `column` of an otherwise blank row of `width` cells.
std::string RowWith(int column, std::string_view text, int width = 80) {
  std::string row = Blanks(width);
  // Overwrites as many blanks as `text` has characters, so the row keeps its width as long as the
  // text fits. A text running past the right edge would make the row longer than `width`, and no
  // screen row could equal it. Column 0 would throw.
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

ProgramEnd Fatal(int code) { return ProgramEnd{.kind = ProgramEnd::kFatal, .error_code = code}; }

// The screen is built on the host, so `host` has to stay declared before `screen`: members are
// constructed in the order of declaration.
class TextScreenTest : public testing::Test {
 protected:
  // Writes `label` at column 1 of every row, so that moves and scrolls show.
  void LabelEveryRow() {
    for (int row = 1; row <= kRows; ++row) {
      screen.SetPosition(row, 1);
      // Labels stay far from column 80 and end no line, so writing them scrolls nothing, even on
      // rows 24 and 25. The cursor is left behind the label of row 25, so tests set their own
      // position afterwards.
      screen.PrintItem("row " + std::to_string(row), Ending::kStay);
    }
  }

  HeadlessHost host;
  TextScreen screen{host};
};

TEST(TextScreenStart, PreparesAFreshDisplay) {
  HeadlessHost host;
  // The host is dirtied before the screen exists, so the blanks and the border 0 below must come
  // from the TextScreen constructor and not from a host that was clean anyway.
  host.PutCell({3, 7}, Cell{'x', Attribute{0x4E}});
  host.SetBorder(9);
  TextScreen screen(host);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(host.At(row, column), (Cell{' ', kWhiteOnBlack})) << row << "," << column;
    }
  }
  EXPECT_FALSE(host.CursorMarkVisible());
  EXPECT_EQ(host.Border(), 0);
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{1, 1}));
  EXPECT_EQ(screen.Colours(), (ColourState{7, 0, 0}));
  EXPECT_EQ(screen.CurrentAttribute(), kWhiteOnBlack);
  EXPECT_EQ(screen.Width(), 80);
}

TEST(TextScreenStart, TakesTheNarrowWidthOfTheHost) {
  HeadlessHost host(40);
  TextScreen screen(host);
  EXPECT_EQ(screen.Width(), 40);
  screen.PrintItem(Pattern(41), Ending::kStay);  // 40 on row 1, the last one on row 2
  EXPECT_EQ(host.Row(1), Pattern(40));
  EXPECT_EQ(host.Row(2), RowWith(1, "o", 40));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{2, 2}));
  // Column 41 would be legal on 80 columns, so the limit follows the host's width.
  EXPECT_EQ(ExpectEnd([&] { screen.SetPosition(5, 41); }), Fatal(5));
}

// An item moves to the next row first when it is longer than the columns left and the cursor is
// not in column 1. From column 31 there are 80 - 31 + 1 = 50 columns: 50 characters stay, 51 move.
// Filling column 80 wraps the cursor at once, which is why a line end after an exact fit gives row
// 3 and leaves row 2 empty.
TEST_F(TextScreenTest, LaysItemsOutByTheFitRule) {
  struct Case {
    int column;  // of the cursor on row 1 before the item
    int length;
    Ending ending;
    ScreenPosition first;  // where the item's first character goes
    ScreenPosition cursor;
  };
  const Case cases[] = {
      {31, 50, Ending::kStay, {1, 31}, {2, 1}},     // exactly the columns left
      {31, 50, Ending::kEndLine, {1, 31}, {3, 1}},  // ...and the line end always breaks
      {31, 51, Ending::kStay, {2, 1}, {2, 52}},     // one more: the next row
      {1, 81, Ending::kStay, {1, 1}, {2, 2}},       // from column 1 no break comes first
      {1, 256, Ending::kStay, {1, 1}, {4, 17}},     // never fits, but column 1 breaks nothing
      {2, 80, Ending::kStay, {2, 1}, {3, 1}},
      {80, 1, Ending::kStay, {1, 80}, {2, 1}},
      {80, 2, Ending::kStay, {2, 1}, {2, 3}},
      {31, 0, Ending::kEndLine, {1, 31}, {2, 1}},  // an empty text only ends the line
      {80, 0, Ending::kStay, {1, 80}, {1, 80}},    // and always fits
      {5, 10, Ending::kStay, {1, 5}, {1, 15}},     // column c + n after a text that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", length " << c.length);
    // Each case starts from a blank screen, because all 25 rows are compared below and text left
    // by the case before would show.
    screen.ClearScreen();
    screen.SetPosition(1, c.column);
    screen.PrintItem(Pattern(c.length), c.ending);

    std::vector<std::string> expected(kRows, Blanks(80));
    // Cells are counted from 0 across the rows, so a wrapped text is one run. Length 256 from cell
    // 0 ends at cell 255, which is row index 3 and column index 15; the cursor then stands at row
    // 4, column 17.
    const int start = (c.first.row - 1) * 80 + (c.first.column - 1);
    for (int i = 0; i < c.length; ++i) {
      expected[static_cast<std::size_t>((start + i) / 80)]
              [static_cast<std::size_t>((start + i) % 80)] =
                  Pattern(c.length)[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(host.Rows(), expected);
    EXPECT_EQ(screen.Cursor(), c.cursor);
  }
}

// The number 2110 prints as six characters, a blank on either side of the digits, and the trailing
// blank counts for the fit. Column 75 leaves exactly six columns; column 76 leaves five, so the
// whole item goes to row 6 and nothing is split.
TEST_F(TextScreenTest, NumberIsOneItemWithItsBlank) {
  const Single n = Single::FromFloat(2110);
  screen.SetPosition(1, 75);
  screen.PrintItem(n, Ending::kStay);
  EXPECT_EQ(host.Row(1), RowWith(75, " 2110 "));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{2, 1}));

  screen.SetPosition(5, 76);
  screen.PrintItem(n, Ending::kStay);
  EXPECT_EQ(host.Row(5), Blanks(80));
  EXPECT_EQ(host.Row(6), RowWith(1, " 2110 "));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{6, 7}));
}

// The conversion's result line: 15 blanks, "Counter Value of ", the reading,
// " is ", the minutes, " minutes into the tape" and 10 blanks.
void WriteResultLine(TextScreen& screen, float reading, float minutes) {
  screen.SetPosition(22, 1);
  screen.PrintItem(Blanks(15) + "Counter Value of ", Ending::kStay);
  screen.PrintItem(Single::FromFloat(reading), Ending::kStay);
  screen.PrintItem(" is ", Ending::kStay);
  screen.PrintItem(Single::FromFloat(minutes), Ending::kStay);
  screen.PrintItem(" minutes into the tape" + Blanks(10), Ending::kEndLine);
}

// The widths add up to 15 + 17 + 7 + 4 + 5 + 32 = 80. The last item fits exactly, the cursor wraps
// to row 23, and the line end takes it on to row 24 without touching "keep".
TEST_F(TextScreenTest, ResultLineOfEightyCharactersFillsItsRow) {
  screen.SetPosition(23, 1);
  screen.PrintItem("keep", Ending::kStay);
  WriteResultLine(screen, 12345, 123);
  EXPECT_EQ(host.Row(22),
            Blanks(15) + "Counter Value of  12345  is  123  minutes into the tape" + Blanks(10));
  EXPECT_EQ(host.Row(23), RowWith(1, "keep"));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{24, 1}));
}

// With six digits the first four items take 49 columns and leave 31 for a last item of 32, so that
// item starts row 23 with its trailing blanks. The fit is judged item by item, not for the line as
// a whole.
TEST_F(TextScreenTest, ResultLineOneDigitLongerBreaksBeforeItsLastItem) {
  WriteResultLine(screen, 123456, 123);
  EXPECT_EQ(host.Row(22), RowWith(1, Blanks(15) + "Counter Value of  123456  is  123 "));
  EXPECT_EQ(host.Row(23), RowWith(1, " minutes into the tape"));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{24, 1}));
}

TEST_F(TextScreenTest, LineBreakOnRow24ScrollsTheWindowOnly) {
  LabelEveryRow();
  screen.SetColours(14, 1, std::nullopt);  // the new blank row takes the current attribute
  screen.SetPosition(24, 1);
  screen.PrintItem("", Ending::kEndLine);

  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(host.Row(row), RowWith(1, "row " + std::to_string(row + 1))) << row;
    // Cells move up together with their attributes; only the row that opens at the bottom takes
    // the new colours, 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(host.At(row, 1).attribute, kWhiteOnBlack) << row;
  }
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(host.At(24, column), (Cell{' ', Attribute{0x1E}})) << column;
  }
  EXPECT_EQ(host.Row(25), RowWith(1, "row 25"));
  EXPECT_EQ(host.At(25, 80).attribute, kWhiteOnBlack);
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{24, 1}));
}

TEST_F(TextScreenTest, WritingIntoTheLastCellOfRow24Scrolls) {
  LabelEveryRow();
  screen.SetPosition(24, 71);
  screen.PrintItem("0123456789", Ending::kStay);
  // The index 70 counts from 0 and means column 71. The ten characters end in column 80, and that
  // wrap alone scrolls the window, so they are found one row higher although no line end was asked
  // for.
  EXPECT_EQ(host.Row(23), RowWith(1, "row 24").replace(70, 10, "0123456789"));
  EXPECT_EQ(host.Row(24), Blanks(80));
  EXPECT_EQ(host.Row(25), RowWith(1, "row 25"));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{24, 1}));
}

TEST_F(TextScreenTest, LineBreakOnRow25ScrollsAndReturnsToRow24) {
  LabelEveryRow();
  // Column 7 is the first one behind the label "row 25". Text can be written on row 25, but a line
  // break there scrolls rows 1 to 24 and puts the cursor on row 24, so row 25 keeps its text.
  screen.SetPosition(25, 7);
  screen.PrintItem("!", Ending::kEndLine);
  EXPECT_EQ(host.Row(25), RowWith(1, "row 25!"));
  EXPECT_EQ(host.Row(23), RowWith(1, "row 24"));
  EXPECT_EQ(host.Row(24), Blanks(80));
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{24, 1}));
}

TEST_F(TextScreenTest, LineBreakErasesNothing) {
  screen.SetPosition(3, 1);
  screen.PrintItem(Pattern(70), Ending::kStay);
  screen.SetPosition(2, 10);
  screen.PrintItem("x", Ending::kEndLine);
  screen.PrintItem("yz", Ending::kStay);
  EXPECT_EQ(host.Row(2), RowWith(10, "x"));
  // The break only moves the cursor to row 3; "yz" then replaces two characters and the other 68
  // stay.
  EXPECT_EQ(host.Row(3), RowWith(1, "yz" + Pattern(70).substr(2)));
}

TEST_F(TextScreenTest, PositionsOnAndOffTheScreen) {
  screen.SetPosition(25, 1);
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{25, 1}));
  screen.SetPosition(1, 80);
  EXPECT_EQ(screen.Cursor(), (ScreenPosition{1, 80}));
  EXPECT_EQ(host.Rows(), std::vector<std::string>(kRows, Blanks(80)));  // moves write nothing

  const ScreenPosition off[] = {{26, 1}, {0, 5}, {5, 0}, {5, 81}, {-1, 1}, {1, 256}};
  for (ScreenPosition at : off) {
    SCOPED_TRACE(testing::Message() << at.row << "," << at.column);
    // A refused position ends the program and leaves a message on the display, so each one gets a
    // host and a screen of its own.
    HeadlessHost fresh;
    TextScreen fresh_screen(fresh);
    // 29C4 is the area of the file name text_screen.cc, worked out by hand.
    const SourcePlace place{"/home/build/console/text_screen.cc", 0x0123};
    EXPECT_EQ(ExpectEnd([&] { fresh_screen.SetPosition(at.row, at.column, place); }), Fatal(5));
    EXPECT_EQ(fresh.Row(2), RowWith(1, "Illegal function call at address 29C4:0123"));
  }
}

// The area is the file's own name, folded from its 32-bit FNV-1a hash (high
// half xor low half): the directory it was built from never changes it. The
// values were worked out apart from this code.
TEST(CodePlace, AreaOfTheFileNameAndTheLine) {
  struct Case {
    const char* file;
    unsigned line;
    CodePlace place;
  };
  const Case cases[] = {
      {"single.h", 42, {0x4317, 42}},
      {"console/single/single.h", 42, {0x4317, 42}},
      {"/work/tree/console/single/single.h", 42, {0x4317, 42}},
      {"../console/string_store.cc", 0x1F, {0x49A9, 0x1F}},
      {"/src/flow/program.cc", 0xFFFF, {0xB8D0, 0xFFFF}},
      {"a", 1, {0xCD20, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePlace::Of(SourcePlace{c.file, c.line}), c.place) << c.file;
  }
  // The place the compiler gives this very file: its path relative to the
  // tree, so that no build folder shows in a program, and still the area of
  // its name (worked out apart, as above).
  const SourcePlace here = SourcePlace::Current();
  // Renaming this file changes both expected values; moving it to another directory changes only
  // the path.
  EXPECT_EQ(std::string_view(here.file), "./tests/text_screen_test.cc");
  EXPECT_EQ(CodePlace::Of(here).area, 0x54BA);
}

TEST_F(TextScreenTest, ProgramsTwoColourCalls) {
  screen.SetColours(15, 5, 5);
  screen.ClearScreen();
  // The background fills the high digit and the foreground the low one: 5 * 16 + 15 = 0x5F.
  EXPECT_EQ(screen.CurrentAttribute(), Attribute{0x5F});
  EXPECT_EQ(host.Border(), 5);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(host.At(row, column), (Cell{' ', Attribute{0x5F}})) << row << "," << column;
    }
  }
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.PrintItem("old", Ending::kStay);

  // An absent colour keeps its value, so the foreground stays 15 and the attribute becomes 0x0F.
  // The border changes at once, while cells already on the display wait for a write or a clear.
  screen.SetColours(std::nullopt, 0, 0);
  EXPECT_EQ(screen.Colours(), (ColourState{15, 0, 0}));
  EXPECT_EQ(screen.CurrentAttribute(), Attribute{0x0F});
  EXPECT_EQ(host.Border(), 0);
  screen.PrintItem("new", Ending::kStay);
  EXPECT_EQ(host.At(1, 1), (Cell{'o', Attribute{0x5F}}));  // earlier text keeps its colours
  EXPECT_EQ(host.At(1, 4), (Cell{'n', Attribute{0x0F}}));
  // Column 7 is the first cell after "oldnew" and still shows the colours of the clear.
  EXPECT_EQ(host.At(1, 7), (Cell{' ', Attribute{0x5F}}));
}

// The low four bits are the foreground modulo 16, the next three the background modulo 8, and the
// top bit is set for foregrounds from 16 up. So 31 on 15 gives 128 + 7 * 16 + 15 = 0xFF, and 16 on
// 8 gives just 0x80.
TEST_F(TextScreenTest, AttributeFromColours) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {7, 0, 0x07},   {15, 5, 0x5F},
      {0, 7, 0x70},   {20, 9, 0x94},  // blinking red on blue: 16 + 4, and background 9 modulo 8
      {31, 15, 0xFF}, {16, 8, 0x80},
  };
  for (const Case& c : cases) {
    screen.SetColours(c.foreground, c.background, std::nullopt);
    EXPECT_EQ(screen.CurrentAttribute(), Attribute{c.attribute})
        << c.foreground << "," << c.background;
  }
}

// Foregrounds run from 0 to 31, backgrounds and borders from 0 to 15; each case breaks one of
// these limits, and the last does so with the other two colours absent.
TEST_F(TextScreenTest, ColoursOutOfRangeAreFatal) {
  struct Case {
    std::optional<int> foreground, background, border;
  };
  const Case cases[] = {
      {32, 0, 0}, {1, 16, 0}, {1, 0, 16}, {-1, 0, 0}, {1, -1, 0}, {std::nullopt, std::nullopt, 256},
  };
  for (const Case& c : cases) {
    HeadlessHost fresh;
    TextScreen fresh_screen(fresh);
    EXPECT_EQ(ExpectEnd([&] { fresh_screen.SetColours(c.foreground, c.background, c.border); }),
              Fatal(5));
    // A refused call changes nothing, not even the colours that were in range: {1, 0, 16} fails on
    // the border, yet the foreground is still 7. All three have to be checked before the first is
    // stored.
    EXPECT_EQ(fresh_screen.Colours(), (ColourState{7, 0, 0}));
    EXPECT_EQ(fresh.Border(), 0);
  }
  screen.SetColours(std::nullopt, 3, 4);
  EXPECT_EQ(screen.Colours(), (ColourState{7, 3, 4}));
}

TEST_F(TextScreenTest, FatalErrorWritesBelowTheCursorAndPassesARow) {
  LabelEveryRow();
  // A tone is left sounding so that the last expectation can show that a fatal end silences it.
  host.StartTone(ToneSound{400, 2982, std::chrono::milliseconds(55)});
  screen.SetPosition(13, 1);
  EXPECT_EQ(ExpectEnd([&] { screen.FatalError(6, CodePlace{0xBEEF, 0x0042}); }), Fatal(6));
  EXPECT_EQ(host.Row(13), RowWith(1, "row 13"));
  // From row 13 the message goes to row 14, row 15 is passed over untouched, and the cursor mark
  // appears at row 16.
  EXPECT_EQ(host.Row(14), RowWith(1, "Overflow at address BEEF:0042"));
  EXPECT_EQ(host.Row(15), RowWith(1, "row 15"));
  EXPECT_EQ(host.Row(16), RowWith(1, "row 16"));
  EXPECT_TRUE(host.CursorMarkVisible());
  EXPECT_EQ(host.CursorMark(), (ScreenPosition{16, 1}));
  EXPECT_FALSE(host.ToneSounding());
}

TEST_F(TextScreenTest, FatalErrorLeavesTheRestOfItsRowAsItWas) {
  screen.SetPosition(14, 1);
  screen.PrintItem(Pattern(80), Ending::kStay);
  screen.SetPosition(13, 40);
  EXPECT_EQ(ExpectEnd([&] {
              screen.FatalError(Failure{14, CodePlace{0x0A0B, 0xFFFF}});
            }),
            Fatal(14));
  const std::string message = "Out of string space at address 0A0B:FFFF";
  // The message begins in column 1 although the cursor was in column 40, and it covers 40 cells,
  // so columns 41 to 80 keep the pattern. Both halves of the address are padded to four digits.
  EXPECT_EQ(host.Row(14), message + Pattern(80).substr(message.size()));
}

// Three line breaks happen on row 24, one before the message and two after it, and each scrolls
// the window. "row 24" therefore ends on row 21 and the message, written on row 24 after the first
// scroll, on row 22. The rows that open take the current attribute, 0x17.
TEST_F(TextScreenTest, FatalErrorOnRow24Scrolls) {
  LabelEveryRow();
  screen.SetColours(std::nullopt, 1, std::nullopt);
  screen.SetPosition(24, 10);
  EXPECT_EQ(ExpectEnd([&] { screen.FatalError(11, CodePlace{0x12AB, 0x0003}); }), Fatal(11));
  EXPECT_EQ(host.Row(20), RowWith(1, "row 23"));
  EXPECT_EQ(host.Row(21), RowWith(1, "row 24"));
  EXPECT_EQ(host.Row(22), RowWith(1, "Division by zero at address 12AB:0003"));
  EXPECT_EQ(host.Row(23), Blanks(80));
  EXPECT_EQ(host.Row(24), Blanks(80));
  EXPECT_EQ(host.At(24, 1).attribute, Attribute{0x17});
  EXPECT_EQ(host.Row(25), RowWith(1, "row 25"));
  EXPECT_EQ(host.CursorMark(), (ScreenPosition{24, 1}));
}

TEST(TextScreenMessages, HoldTheFourCodes) {
  EXPECT_EQ(ErrorMessage(5), "Illegal function call");
  EXPECT_EQ(ErrorMessage(6), "Overflow");
  EXPECT_EQ(ErrorMessage(11), "Division by zero");
  EXPECT_EQ(ErrorMessage(14), "Out of string space");
}

// The text starts on a new row because "abc" left the cursor in mid-row. Unlike a fatal error, it
// is followed by one line break and not two, so the mark is on row 3.
TEST_F(TextScreenTest, BreakEndingHasALineOfItsOwn) {
  screen.PrintItem("abc", Ending::kStay);
  EXPECT_EQ(ExpectEnd([&] { screen.EndOnBreak(); }), (ProgramEnd{.kind = ProgramEnd::kBreak}));
  EXPECT_EQ(host.Row(1), RowWith(1, "abc"));
  EXPECT_EQ(host.Row(2), RowWith(1, "*Break*"));
  EXPECT_EQ(host.Row(3), Blanks(80));
  EXPECT_TRUE(host.CursorMarkVisible());
  EXPECT_EQ(host.CursorMark(), (ScreenPosition{3, 1}));
}

TEST_F(TextScreenTest, EndAfterTheFinalClearLeavesABlackScreen) {
  // Repeats the colour calls with a clear after each, so the second clear must repaint cells that
  // held 0x5F.
  screen.SetColours(15, 5, 5);
  screen.ClearScreen();
  screen.PrintItem("Enter counter ", Ending::kStay);
  screen.SetColours(std::nullopt, 0, 0);
  screen.ClearScreen();
  host.StartTone(ToneSound{250, 4772, std::chrono::milliseconds(55)});
  EXPECT_EQ(ExpectEnd([&] { screen.EndProgram(); }),
            (ProgramEnd{.kind = ProgramEnd::kNormal, .error_code = 0}));
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(host.At(row, column), (Cell{' ', Attribute{0x0F}})) << row << "," << column;
    }
  }
  EXPECT_EQ(host.Border(), 0);
  EXPECT_TRUE(host.CursorMarkVisible());
  // Ending prints no text but still breaks the line, which takes the cursor from row 1 to row 2.
  EXPECT_EQ(host.CursorMark(), (ScreenPosition{2, 1}));
  EXPECT_FALSE(host.ToneSounding());
}

TEST_F(TextScreenTest, EachOperationReachesTheDisplayInOneFlush) {
  std::vector<std::string> seen;
  // Row 22 is copied at the moment of each flush, because the later print and clear change it and
  // the final display could not show what was visible in between.
  host.OnFlush([&](HeadlessHost& h) { seen.push_back(h.Row(22)); });
  // Counts from here, so flushes made while the screen was being constructed do not matter.
  const int before = host.Flushes();
  screen.SetPosition(22, 33);
  screen.PrintItem("W O R K I N G", Ending::kEndLine);
  screen.PrintItem(Pattern(200), Ending::kStay);  // several rows, still one flush
  screen.ClearScreen();
  screen.SetColours(1, 2, 3);
  // Five calls follow the baseline, one flush each: the move, the two prints, the clear and the
  // colours. The 200 characters start on row 23 and scroll on the way, and still cost one flush.
  EXPECT_EQ(host.Flushes() - before, 5);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], RowWith(33, "W O R K I N G"));  // on show before the caller goes on
}

}  // namespace
}  // namespace quillmere
