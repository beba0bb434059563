// EscapeWriter: the exact bytes it chooses for each kind of change on each kind
// of terminal, and a model terminal that replays them to show that what the
// terminal would show is the grid.
#include "host/terminal/escape_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/helpers.h"

namespace quillmere {
namespace {

// In an attribute the low four bits are the foreground, the next three the background and the top
// bit blinking. So 0x5F is foreground 15 on background 5, sent as SGR 97 and 45, and 0x8E is
// blinking foreground 14 on background 0, sent as 5, 93 and 40.
constexpr Attribute kWhiteOnBlack{0x07};
constexpr Attribute kBrightWhiteOnMagenta{0x5F};
constexpr Attribute kBrightWhiteOnBlue{0x1F};
constexpr Attribute kBlinkingYellow{0x8E};

// As terminfo describes xterm-256color (and linux), xterm without ECH (no
// common entry), and screen, tmux-256color or an unknown TERM.
constexpr TerminalCaps kBceEch{.back_colour_erase = true, .erase_characters = true};
constexpr TerminalCaps kBceOnly{.back_colour_erase = true, .erase_characters = false};
constexpr TerminalCaps kPlain{};

std::string Repeat(std::string_view part, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += part;
  return all;
}

// The position is a copy, so the caller's stays where it was. The column only counts up and never
// wraps to the next row, so the text must fit between the start column and the right edge.
void Write(EscapeWriter& writer, ScreenPosition at, std::string_view text, Attribute attribute) {
  for (char c : text) {
    writer.PutCell(at, {static_cast<unsigned char>(c), attribute});
    ++at.column;
  }
}

// A writer whose terminal shows bright white on magenta blanks, with `row12`
// on row 12 and "#" at (25, 1); the cursor stands at (25, 2), the colours are
// the magenta ones, and no bytes are pending.
EscapeWriter Drawn(TerminalCaps caps, std::string_view row12 = "", int columns = 80) {
  // The screen stays 80 wide whatever `columns` says; passing 100 makes a terminal with 20 columns
  // beside the screen, where erases that reach its last column would go too far.
  EscapeWriter writer(80, caps);
  writer.Start(25, columns);
  writer.ClearAll(kBrightWhiteOnMagenta);
  Write(writer, {12, 1}, row12, kBrightWhiteOnMagenta);
  writer.Draw();
  // Drawn on its own after the rest: without bce the first Draw writes blanks right up to the end
  // of row 25, and this second one brings the cursor back to a known place, (25, 2), for each kind
  // of terminal.
  writer.PutCell({25, 1}, {'#', kBrightWhiteOnMagenta});
  writer.Draw();
  // Draw returns all bytes gathered since the last ClearPending, so without this call the set-up
  // bytes would come back in front of those a test wants to compare.
  writer.ClearPending();
  return writer;
}

// Row 12 becomes `text`, padded with blanks to the end of the row.
void SetRow12(EscapeWriter& writer, std::string_view text) {
  std::string row(text);
  // Padding puts all 80 cells, those that do not change included, so the writer itself has to find
  // which ones differ. Text longer than 80 would be cut here.
  row.resize(80, ' ');
  Write(writer, {12, 1}, row, kBrightWhiteOnMagenta);
}

TEST(EscapeWriter, StartSendsOnlyWhatTheFirstScreenNeeds) {
  struct Case {
    const char* what;
    TerminalCaps caps;
    int rows, columns;
    std::string bytes;
  };
  // Wrapping off, cursor mark hidden, and a scrolling region of rows 1 to 24, which keeps row 25
  // still when the text window scrolls.
  const std::string modes = "\x1b[?7l\x1b[?25l\x1b[1;24r";
  // Rows 2 to 24, which makes 23; row 1 is written before them without a move, since setting the
  // region leaves the cursor at the home position.
  const std::string magenta_rows = Repeat("\r\n" + std::string(80, ' '), 23);
  const Case cases[] = {
      {"with bce: one clear in the screen's colours", kBceEch, 25, 80,
       modes + "\x1b[0;97;45m\x1b[2J"},
      // Every cell is written: the first row from the home position, the
      // next by CR LF, row 25 by address (a line feed at the region's bottom
      // would scroll).
      {"without bce: every blank written", kPlain, 25, 80,
       modes + "\x1b[0;97;45m" + std::string(80, ' ') + magenta_rows + "\x1b[25H" +
           std::string(80, ' ')},
      {"a 24-row terminal: no region, 24 rows", kPlain, 24, 80,
       "\x1b[?7l\x1b[?25l\x1b[r\x1b[0;97;45m" + std::string(80, ' ') + magenta_rows},
      // Beside the screen the terminal's own colours: one erase in them
      // first, then each row of the screen erased on its own.
      {"a wider terminal with bce: the terminal erased, then 25 rows", kBceEch, 30, 100,
       modes + "\x1b[0m\x1b[2J\x1b[97;45m\x1b[80X" + Repeat("\r\n\x1b[80X", 23) +
           "\x1b[25H\x1b[80X"},
  };
  for (const Case& c : cases) {
    EscapeWriter writer(80, c.caps);
    writer.Start(c.rows, c.columns);
    // The start's own blank screen in white on black is never drawn.
    writer.ClearAll(kWhiteOnBlack);
    // The first two sequences are 5 and 6 bytes, hence 11. A 24-row terminal has no row 25 to
    // protect, so the region sequence without numbers gives it the whole screen.
    EXPECT_EQ(writer.Draw(), modes.substr(0, 11) + (c.rows == 24 ? "\x1b[r" : "\x1b[1;24r"))
        << c.what;
    writer.ClearAll(kBrightWhiteOnMagenta);
    // Nothing was cleared since the first Draw, so the start's bytes are still pending and each
    // expected string begins with them.
    EXPECT_EQ(writer.Draw(), c.bytes) << c.what;
  }
}

TEST(EscapeWriter, CheapestBytesForARowThatChanges) {
  struct Case {
    const char* what;
    TerminalCaps caps;
    int columns;
    std::string_view before, after;
    std::string bytes;
  };
  // The costs decide. Ten blanks to pass over are dearer than the 5 bytes of a move to column 12,
  // but a single blank is cheaper than any move. Eight blanks lose to the 4 bytes of ECH, three do
  // not. In the last case column 17 is the first to differ: "20" and the blank already right at
  // column 19 are sent, then an erase takes the rest.
  const Case cases[] = {
      {"a blank already right is sent again rather than moved over", kBceEch, 80, "a b", "x y",
       "\x1b[12Hx y"},
      {"a long stretch already right is moved over", kBceEch, 80, "a          b", "x          y",
       "\x1b[12Hx\x1b[12Gy"},
      {"blanks that the rest of the row follows: ECH", kBceEch, 80, "abcdefgh   z", "           z",
       "\x1b[12H\x1b[8X"},
      {"the same without ECH: blanks", kBceOnly, 80, "abcdefgh   z", "           z",
       "\x1b[12H        "},
      {"the same without bce: blanks", kPlain, 80, "abcdefgh   z", "           z",
       "\x1b[12H        "},
      {"blanks to the terminal's last column: erase to the end of the line", kBceOnly, 80,
       "abcdefgh", "", "\x1b[12H\x1b[K"},
      {"a wider terminal: the row ends before the last column, so ECH", kBceEch, 100, "abcdefgh",
       "", "\x1b[12H\x1b[8X"},
      {"a wider terminal without ECH: blanks", kBceOnly, 100, "abcdefgh", "", "\x1b[12H        "},
      {"without bce never an erase", kPlain, 80, "abcdefgh", "", "\x1b[12H        "},
      {"three blanks are cheaper than ECH", kBceEch, 80, "abc   z", "      z", "\x1b[12H   "},
      {"an erase, then a move to the next change", kBceEch, 80, "abcdefghij     k",
       "               q", "\x1b[12H\x1b[10X\x1b[16Gq"},
      {"blanks and text in one run: text, erase, text", kBceEch, 80,
       "Enter counter 2110 and more text", "Enter counter 2120", "\x1b[12;17H20 \x1b[K"},
  };
  for (const Case& c : cases) {
    // The cursor starts at (25, 2), so each case opens with an address on row 12; a column left
    // out of it means column 1. The colours are already right, so no SGR is expected.
    EscapeWriter writer = Drawn(c.caps, c.before, c.columns);
    SetRow12(writer, c.after);
    EXPECT_EQ(writer.Draw(), c.bytes) << c.what;
  }
}

TEST(EscapeWriter, ClearsScrollsAndOtherChanges) {
  struct Case {
    const char* what;
    TerminalCaps caps;
    int columns;
    // May call Draw and ClearPending itself, in which case only what follows its last ClearPending
    // is compared.
    std::function<void(EscapeWriter&)> change;
    std::string bytes;
  };
  const Case cases[] = {
      {"a clear with bce: one erase of the whole terminal", kBceEch, 80,
       [](EscapeWriter& w) { w.ClearAll(kBrightWhiteOnMagenta); }, "\x1b[2J"},
      {"a clear in another colour", kBceEch, 80,
       [](EscapeWriter& w) { w.ClearAll(kBrightWhiteOnBlue); }, "\x1b[44m\x1b[2J"},
      {"a clear without bce: only the cells that differ", kPlain, 80,
       [](EscapeWriter& w) { w.ClearAll(kBrightWhiteOnMagenta); }, "\x1b[12H   \x1b[25H "},
      {"a clear on a wider terminal: no whole-terminal erase", kBceEch, 100,
       [](EscapeWriter& w) { w.ClearAll(kBrightWhiteOnMagenta); }, "\x1b[12H   \x1b[25H "},
      {"a scroll with bce: the index erases the new line in its colour", kBceEch, 80,
       [](EscapeWriter& w) { w.ScrollTextWindow(kBrightWhiteOnBlue); },
       "\x1b[44m\x1b[24H\x1b"
       "D"},
      {"a scroll without bce: the new line written", kPlain, 80,
       [](EscapeWriter& w) { w.ScrollTextWindow(kBrightWhiteOnBlue); },
       "\x1b[24H\x1b"
       "D\x1b[44m" +
           std::string(80, ' ')},
      {"a scroll on a wider terminal: its own colours beside the screen", kBceEch, 100,
       [](EscapeWriter& w) { w.ScrollTextWindow(kBrightWhiteOnBlue); },
       "\x1b[0m\x1b[24H\x1b"
       "D\x1b[97;44m\x1b[80X"},
      {"two scrolls in a row", kBceEch, 80,
       [](EscapeWriter& w) {
         // Gets the clear out of the way first, so that only the scrolls are counted. The index
         // leaves the cursor on row 24, so the second scroll needs no address of its own.
         w.ClearAll(kBrightWhiteOnMagenta);
         w.Draw();
         w.ClearPending();
         w.ScrollTextWindow(kBrightWhiteOnMagenta);
         w.ScrollTextWindow(kBrightWhiteOnMagenta);
       },
       "\x1b[24H\x1b"
       "D\x1b"
       "D"},
      {"colours: only the parts that change", kBceEch, 80,
       [](EscapeWriter& w) {
         w.PutCell({1, 1}, {'x', kBrightWhiteOnMagenta});
         w.PutCell({1, 2}, {'y', Attribute{0x5E}});  // yellow on magenta: foreground only
         // Foreground 14 is still set from the cell before, so only blinking and the background
         // are sent. The next cell is on black too, so it sends blinking off and foreground 37 and
         // leaves the background out.
         w.PutCell({1, 3}, {'z', kBlinkingYellow});  // blinking, black background
         w.PutCell({1, 4}, {'w', kWhiteOnBlack});
       },
       "\x1b[Hx\x1b[93my\x1b[5;40mz\x1b[25;37mw"},
      {"palette order: blue, green, cyan, red, magenta, brown foregrounds", kBceEch, 80,
       [](EscapeWriter& w) {
         for (int colour = 1; colour <= 6; ++colour) {
           // The palette counts blue as 1 and red as 4, while SGR has red as 31 and blue as 34, so
           // the numbers cannot simply be added to 30. The 0x50 keeps the magenta background,
           // leaving the foreground as the only change.
           w.PutCell({2, colour}, {'#', Attribute{static_cast<std::uint8_t>(0x50 | colour)}});
         }
       },
       "\x1b[2H\x1b[34m#\x1b[32m#\x1b[36m#\x1b[31m#\x1b[35m#\x1b[33m#"},
      {"the last column: only the row is known after it", kBceEch, 80,
       [](EscapeWriter& w) {
         w.PutCell({3, 80}, {'z', kBrightWhiteOnMagenta});
         // Sent at once, so that the last column goes out before its left neighbour and the cursor
         // has to come back from it.
         w.Draw();
         w.PutCell({3, 79}, {'y', kBrightWhiteOnMagenta});
         w.Draw();
         w.PutCell({4, 1}, {'x', kBrightWhiteOnMagenta});
       },
       "\x1b[3;80Hz\x1b[79Gy\r\nx"},  // not a backspace after the last column
      {"the same cell again costs nothing", kBceEch, 80,
       [](EscapeWriter& w) {
         w.PutCell({12, 30}, {'2', kBrightWhiteOnMagenta});
         w.PutCell({12, 30}, {'2', kBrightWhiteOnMagenta});
         // Compared with the grid, not with what was put last: a blank in the colours the cell
         // already has leaves nothing to send.
         w.PutCell({1, 1}, {' ', kBrightWhiteOnMagenta});  // as it already is
       },
       "\x1b[12;30H2"},
      {"the cursor mark, shown and hidden only when it changes", kBceEch, 80,
       [](EscapeWriter& w) {
         // Sends nothing, because the start has already hidden the mark.
         w.ShowCursorMark(false);
         w.ShowCursorMark(true);
         w.ShowCursorMark(true);
         w.ShowCursorMark(false);
       },
       "\x1b[?25h\x1b[?25l"},
      {"a tone on a terminal without a tone generator", kPlain, 80,
       [](EscapeWriter& w) { w.Bell(); }, "\a"},
      {"the end: colours, whole-screen scrolling, wrapping, the cursor mark", kPlain, 80,
       [](EscapeWriter& w) {
         // Resetting the region homes the cursor, so row 2 is one CR LF away, 2 bytes against 4
         // for an address. Row 16 in the next case is far enough for an address to win.
         w.Finish({2, 1});
       },
       "\x1b[0m\x1b[r\x1b[?7h\r\n\x1b[?25h"},
      {"the end with the mark lower down", kBceEch, 80,
       [](EscapeWriter& w) {
         w.Finish({16, 1});
       },
       "\x1b[0m\x1b[r\x1b[?7h\x1b[16H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    // The "abc" on row 12 and the "#" on row 25 are the only cells that are not blank, which is
    // why a clear without bce comes to three blanks and one blank.
    EscapeWriter writer = Drawn(c.caps, "abc", c.columns);
    c.change(writer);
    EXPECT_EQ(writer.Draw(), c.bytes) << c.what;
  }
}

// A digit typed at a prompt: the cursor already stands after the field's
// last echo, in its colours, so the digit is one byte.
TEST(EscapeWriter, EchoOfADigit) {
  for (const TerminalCaps caps : {kBceEch, kPlain}) {
    EscapeWriter writer = Drawn(caps);
    // Fifteen characters from column 16 end at column 30, so the cursor waits at column 31, just
    // where the digit goes.
    Write(writer, {12, 16}, "Enter counter 2", kBrightWhiteOnMagenta);
    writer.Draw();
    writer.ClearPending();
    writer.PutCell({12, 31}, {'1', kBrightWhiteOnMagenta});
    EXPECT_EQ(writer.Draw(), "1");
    writer.ClearPending();
    // Elsewhere and in another colour: a move and the foreground.
    writer.PutCell({3, 42}, {'6', Attribute{0x5E}});
    EXPECT_EQ(writer.Draw(), "\x1b[3;42H\x1b[93m6");
  }
}

TEST(EscapeWriter, ScrollMovesTheGridAndKeepsRow25) {
  EscapeWriter writer = Drawn(kBceEch);
  writer.PutCell({1, 1}, {'a', kWhiteOnBlack});
  writer.PutCell({2, 1}, {'b', kWhiteOnBlack});
  writer.PutCell({24, 1}, {'c', kWhiteOnBlack});
  writer.PutCell({25, 1}, {'d', kWhiteOnBlack});
  // Rows 2 to 24 move up by one and row 1 is lost. Row 24 becomes blanks in the colour given here,
  // across the full width, and row 25 is left alone.
  writer.ScrollTextWindow(kBrightWhiteOnBlue);
  EXPECT_EQ(writer.At({1, 1}).character, 'b');
  EXPECT_EQ(writer.At({23, 1}).character, 'c');
  EXPECT_EQ(writer.At({24, 1}), (Cell{' ', kBrightWhiteOnBlue}));
  EXPECT_EQ(writer.At({24, 80}), (Cell{' ', kBrightWhiteOnBlue}));
  EXPECT_EQ(writer.At({25, 1}).character, 'd');
}

TEST(EscapeWriter, TerminalOf24RowsShowsRows1To24) {
  EscapeWriter writer = Drawn(kBceEch, "", 80);
  EscapeWriter short_writer(80, kBceEch);
  short_writer.Start(24, 80);
  EXPECT_TRUE(short_writer.Fits());
  short_writer.ClearAll(kBrightWhiteOnMagenta);
  short_writer.Draw();
  short_writer.ClearPending();
  short_writer.PutCell({25, 1}, {'h', kWhiteOnBlack});  // kept, not drawn
  // The grid has 25 rows on every terminal; a change on the row that does not show costs no bytes.
  EXPECT_EQ(short_writer.Draw(), "");
  EXPECT_EQ(short_writer.At({25, 1}).character, 'h');
  // The end on row 25 goes to the last row and scrolls once.
  short_writer.Finish({25, 1});
  EXPECT_EQ(short_writer.Draw(), "\x1b[0m\x1b[r\x1b[?7h\x1b[24H\n\x1b[?25h");
}

TEST(EscapeWriter, TooSmallShowsTheNoticeThenRedrawsWhenLargeEnough) {
  struct Case {
    int rows, columns, width;
    bool fits;
  };
  const Case cases[] = {
      {25, 80, 80, true},  {24, 80, 80, true}, {23, 80, 80, false},  // rows: 24 at least
      {25, 79, 80, false}, {25, 40, 40, true}, {25, 39, 40, false},  // columns: W at least
  };
  for (const Case& c : cases) {
    EscapeWriter writer(c.width, kPlain);
    writer.Start(c.rows, c.columns);
    EXPECT_EQ(writer.Fits(), c.fits) << c.rows << "x" << c.columns;
  }

  EscapeWriter writer(40, kBceEch);
  // The notice has (60 - 33) / 2 = 13 columns before it and (20 - 1) / 2 = 9 rows above it, both
  // rounded down.
  writer.Start(20, 60);
  // "Terminal too small: needs 40 x 24" is 33 long: centred at (10, 14).
  EXPECT_EQ(writer.Draw(),
            "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J\x1b[r\x1b[10;14HTerminal too small: needs 40 x 24");
  writer.ClearPending();
  // While the notice stands, changes go to the grid alone and no bytes are sent, or they would
  // write over the notice. The grid must still follow them, for the redraw to be right later.
  writer.PutCell({2, 1}, {'Q', kBrightWhiteOnMagenta});
  writer.ScrollTextWindow(kWhiteOnBlack);
  EXPECT_EQ(writer.Draw(), "");
  writer.Resize(25, 40);
  const std::string& redraw = writer.Draw();
  // These two sequences are 6 and 7 bytes. Wrapping is not switched off again, as the start did
  // that even for a terminal that was too small.
  EXPECT_EQ(redraw.substr(0, 13), "\x1b[?25l\x1b[1;24r");
  EXPECT_NE(redraw.find("\x1b[0;97;45mQ"), std::string::npos);  // scrolled up to row 1
}

// A terminal reduced to what the writer may rely on: ECMA-48 cursor moves,
// SGR colours, a scrolling region, wrapping off; erases filling with the
// current background only with bce, and ECH only where it is said to exist.
// After a character in the last column its cursor's column is unknown:
// anything but an absolute column (CR, CHA, CUP) before it is a fault.
class ModelTerminal {
 public:
  struct Cell {
    char character = '~';  // what someone else left there
    // Colours are kept as SGR numbers, not palette numbers; 39 and 49 stand for the terminal's own
    // colours.
    int foreground = 39, background = 49;
    bool blinking = false;
  };
  ModelTerminal(int rows, int columns, TerminalCaps caps)
      : rows_(rows), columns_(columns), caps_(caps), cells_(rows * columns), bottom_(rows) {}

  // The cursor, colours and modes carry over from call to call, but an escape sequence must be
  // whole within one call. A failed ASSERT here stops the feeding; one inside Control ends only
  // that sequence, and the bytes after it are still played.
  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char b = bytes[i];
      // The index has no bracket after the escape, so it is taken out before the check that
      // everything else is a control sequence.
      if (b == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == 'D') {
        ++i;
        LineFeed();
      } else if (b == '\x1b') {
        ASSERT_EQ(bytes[i + 1], '[');
        // A control sequence ends at its first byte from 0x40 to 0x7E. In the one for row 12,
        // column 17, the parameters are "12;17" and the final byte is H.
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        ASSERT_LT(end, bytes.size());
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (b == '\r') {
        column_ = 1;
        column_known_ = true;
      } else if (b == '\b') {
        ASSERT_TRUE(column_known_) << "backspace from an unknown column";
        column_ = std::max(1, column_ - 1);
      } else if (b == '\n') {
        LineFeed();
      } else if (b == '\a') {
      } else {
        ASSERT_GE(b, 32) << "control byte written";
        // Wrapping is on when the model starts, so this also catches a character sent before the
        // writer has switched it off.
        ASSERT_FALSE(wrap_) << "wrapping should be off";
        ASSERT_TRUE(column_known_) << "a character at an unknown column";
        Cell& cell = At(row_, column_);
        cell = {b, foreground_, background_, blinking_};
        if (column_ == columns_) {
          // Terminals differ in where the cursor stands after the last column is filled, so the
          // model refuses to let the writer count on either answer.
          column_known_ = false;
        } else {
          ++column_;
        }
      }
    }
  }
  const Cell& At(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool CursorVisible() const { return cursor_visible_; }

 private:
  Cell& At(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }
  // A number left out reads as 0: empty text gives {0}, ";5" gives {0, 5} and "12;17" gives {12,
  // 17}. The list is never empty, so its first entry can be read without a check.
  static std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers{0};
    for (char c : text) {
      if (c == ';')
        numbers.push_back(0);
      else
        numbers.back() = numbers.back() * 10 + (c - '0');
    }
    return numbers;
  }
  // Both ends are included and the last is held to the terminal's width. The cursor stays where it
  // is, so the writer has to move on by itself after an erase.
  void Erase(int row, int from, int to) {
    for (int c = from; c <= std::min(to, columns_); ++c) {
      At(row, c) = {' ', foreground_, caps_.back_colour_erase ? background_ : 49};
    }
  }
  // Scrolls only from the region's last line. On row 25, below a region that ends at 24, it moves
  // down if there is a row left and otherwise does nothing, which is why the writer reaches row 25
  // by address.
  void LineFeed() {
    if (row_ != bottom_) {
      row_ = std::min(rows_, row_ + 1);
      return;
    }
    // Goes from the top down, so each row is copied before the one below it is overwritten.
    for (int r = top_; r < bottom_; ++r) {
      for (int c = 1; c <= columns_; ++c) At(r, c) = At(r + 1, c);
    }
    // With bce the new line takes the current background, so the writer must set the colour before
    // the index and not after it.
    Erase(bottom_, 1, columns_);
  }
  void Control(const std::string& parameters, char final) {
    if (!parameters.empty() && parameters[0] == '?') {
      const int mode = Numbers(parameters.substr(1))[0];
      if (mode == 25) cursor_visible_ = final == 'h';
      if (mode == 7) wrap_ = final == 'h';
      return;
    }
    std::vector<int> n = Numbers(parameters);
    // For moves, counts and positions, 0 and a missing number both mean 1. The erase of the screen
    // and SGR read the plain numbers instead, since 0 has its own meaning there.
    const int first = n[0] == 0 ? 1 : n[0];
    // The sequences listed either set the column themselves or do not depend on it. The others
    // work from the current column and so need it to be known.
    if (final != 'm' && final != 'r' && final != 'H' && final != 'G' && final != 'J' &&
        final != 'A' && final != 'B') {
      ASSERT_TRUE(column_known_) << "CSI " << parameters << final << " from an unknown column";
    }
    switch (final) {
      case 'H':
        row_ = std::clamp(first, 1, rows_);
        column_ = std::clamp(n.size() > 1 && n[1] > 0 ? n[1] : 1, 1, columns_);
        column_known_ = true;
        break;
      case 'G':
        column_ = std::clamp(first, 1, columns_);
        column_known_ = true;
        break;
      case 'C': column_ = std::min(columns_, column_ + first); break;
      case 'D': column_ = std::max(1, column_ - first); break;
      // A move up that starts inside the region stops at its top line, and the move down likewise
      // at its bottom line; outside the region the terminal's edge is the limit.
      case 'A': row_ = std::max(row_ >= top_ ? top_ : 1, row_ - first); break;
      case 'B': row_ = std::min(row_ <= bottom_ ? bottom_ : rows_, row_ + first); break;
      case 'X':
        ASSERT_TRUE(caps_.erase_characters) << "ECH on a terminal without it";
        // The count includes the cursor's own cell: 8 from column 1 erases columns 1 to 8.
        Erase(row_, column_, column_ + first - 1);
        break;
      case 'K': Erase(row_, column_, columns_); break;
      case 'J':
        ASSERT_EQ(n[0], 2);
        for (int r = 1; r <= rows_; ++r) Erase(r, 1, columns_);
        break;
      case 'r':
        // Without numbers the region is the whole terminal again. Setting it also homes the
        // cursor, which makes the column known even after a character in the last one.
        top_ = n[0] == 0 ? 1 : n[0];
        bottom_ = n.size() > 1 ? n[1] : rows_;
        row_ = column_ = 1;
        column_known_ = true;
        break;
      case 'm':
        // Codes apply from left to right, so a leading 0 resets everything before the colours that
        // follow it. Any code not listed fails the test, which keeps the writer to the few that
        // the model knows.
        for (int p : n) {
          if (p == 0)
            foreground_ = 39, background_ = 49, blinking_ = false;
          else if (p == 5)
            blinking_ = true;
          else if (p == 25)
            blinking_ = false;
          else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97))
            foreground_ = p;
          else if (p >= 40 && p <= 47)
            background_ = p;
          else
            FAIL() << "SGR " << p;
        }
        break;
      default: FAIL() << "sequence " << parameters << final;
    }
  }

  int rows_, columns_;
  TerminalCaps caps_;
  std::vector<Cell> cells_;
  int row_ = 1, column_ = 1;
  bool column_known_ = true;
  int top_ = 1, bottom_;
  int foreground_ = 39, background_ = 49;
  bool blinking_ = false, wrap_ = true, cursor_visible_ = true;
};

using test::kBackgroundSgr;
using test::kForegroundSgr;

// Compares every cell the terminal shows with the grid; outside the screen,
// blanks in the terminal's own colours.
void ExpectShowsGrid(const ModelTerminal& terminal, const EscapeWriter& writer, int rows,
                     int columns, const std::string& when) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const ModelTerminal::Cell& shown = terminal.At(r, c);
      // The grid has no cell here, so this must come before the grid is read.
      if (r > kRows || c > writer.Width()) {
        ASSERT_EQ(shown.character, ' ') << when << " at " << r << "," << c;
        ASSERT_EQ(shown.background, 49) << when << " at " << r << "," << c;
        continue;
      }
      const Cell cell = writer.At({r, c});
      ASSERT_EQ(shown.character, static_cast<char>(cell.character))
          << when << " at " << r << "," << c;
      ASSERT_EQ(shown.background, kBackgroundSgr[cell.attribute.Background()])
          << when << " at " << r << "," << c;
      // A blank shows neither its foreground nor its blinking, and the writer may leave both as
      // they were; only its background has to match.
      if (cell.character != ' ') {
        ASSERT_EQ(shown.foreground, kForegroundSgr[cell.attribute.Foreground()])
            << when << " at " << r << "," << c;
        ASSERT_EQ(shown.blinking, cell.attribute.Blinking()) << when << " at " << r << "," << c;
      }
    }
  }
}

TEST(EscapeWriter, ModelTerminalShowsTheGridAfterRandomChanges) {
  struct Size {
    int rows, columns, width;
  };
  // An exact fit, a terminal without row 25, one larger both ways, and a 40-column screen with and
  // without room beside it.
  const Size sizes[] = {{25, 80, 80}, {24, 80, 80}, {30, 100, 80}, {26, 45, 40}, {25, 40, 40}};
  for (const TerminalCaps caps : {kBceEch, kBceOnly, kPlain}) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns) + " bce " +
                   std::to_string(caps.back_colour_erase) + " ech " +
                   std::to_string(caps.erase_characters));
      // A fixed seed, so that a failure at some step comes back at the same step on the next run.
      std::mt19937 random(2110);
      EscapeWriter writer(size.width, caps);
      ModelTerminal terminal(size.rows, size.columns, caps);
      writer.Start(size.rows, size.columns);
      ScreenPosition at{1, 1};
      for (int step = 0; step < 4000; ++step) {
        const int choice = static_cast<int>(random() % 100);
        // Three changes in four share one attribute, which gives the long runs of one colour where
        // erases and moves pay off; the fourth may be any of the 256, blinking included.
        const Attribute attribute{
            static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : 0x1F)};
        if (choice < 2) {
          writer.ScrollTextWindow(attribute);
        } else if (choice < 3) {
          writer.ClearAll(attribute);
        } else {
          // Mostly text running along a line, sometimes a jump.
          if (choice < 15) {
            at = {static_cast<int>(random() % kRows) + 1,
                  static_cast<int>(random() % size.width) + 1};
          }
          // One character in three is a blank, so that stretches to erase or pass over turn up;
          // the rest run from '!' to 'z'.
          const char character = random() % 3 == 0 ? ' ' : static_cast<char>('!' + random() % 90);
          writer.PutCell(at, {static_cast<unsigned char>(character), attribute});
          // Past the right edge the text goes on at the start of the next row, and after row 25 at
          // row 1, since 25 % 25 + 1 is 1.
          if (++at.column > size.width) at = {at.row % kRows + 1, 1};
        }
        // Bytes are asked for after most changes, as each console operation does.
        if (random() % 4 != 0) {
          // One step in four skips this, so that some calls of Draw have several changes to work
          // out together, scrolls and clears among them.
          terminal.Feed(writer.Draw());
          writer.ClearPending();
        }
        if (step % 97 == 0) {
          terminal.Feed(writer.Draw());
          // Without this the next Draw would return the same bytes again, and the terminal would
          // play them twice.
          writer.ClearPending();
          ExpectShowsGrid(terminal, writer, size.rows, size.columns,
                          "step " + std::to_string(step));
        }
      }
      terminal.Feed(writer.Draw());
      writer.ClearPending();
      ExpectShowsGrid(terminal, writer, size.rows, size.columns, "end");
      // A redraw over someone else's screen shows the same.
      ModelTerminal fresh(size.rows, size.columns, caps);
      // This terminal starts full of '~' on a blue background, so a redraw that leaves out a cell
      // or trusts the colours it finds shows up. Wrapping is switched off by hand because a redraw
      // does not do it.
      fresh.Feed("\x1b[?7l\x1b[44m");
      writer.Resize(size.rows, size.columns);
      fresh.Feed(writer.Draw());
      writer.ClearPending();
      ExpectShowsGrid(fresh, writer, size.rows, size.columns, "redraw");
      writer.Finish({2, 1});
      // The writer last drew for the other terminal, but the end resets the colours and the
      // region, and so homes the cursor, before it moves. That makes its bytes right for this one
      // too.
      terminal.Feed(writer.Draw());
      EXPECT_EQ(terminal.Row(), 2);
      EXPECT_EQ(terminal.Column(), 1);
      EXPECT_TRUE(terminal.CursorVisible());
    }
  }
}

// A notice that wraps is centred line by line, the size needed always whole.
TEST(EscapeWriter, TooSmallNoticeIsCentredLineByLine) {
  struct Case {
    int rows, columns;
    std::vector<std::string> shown;  // the terminal's rows, trailing blanks left out
  };
  // The blanks left over are halved and rounded down. At 10 by 30 the two lines leave 8 rows, so 4
  // go above; the first line is 25 long and gets 2 columns before it, the second is 7 long and
  // gets 11.
  const Case cases[] = {
      {10, 30, {"", "", "", "", "  Terminal too small: needs", "           40 x 24"}},
      {5, 10, {" Terminal", "too small:", "  needs", " 40 x 24"}},
      {1, 7, {"40 x 24"}},
  };
  for (const Case& c : cases) {
    EscapeWriter writer(40, kPlain);
    writer.Start(c.rows, c.columns);
    // Filled inside a lambda so that the result can be const: on a terminal that is not const, At
    // would resolve to the private overload and not compile.
    const ModelTerminal terminal = [&] {
      ModelTerminal t(c.rows, c.columns, kPlain);
      t.Feed(writer.Draw());
      return t;
    }();
    for (int row = 1; row <= c.rows; ++row) {
      std::string text;
      for (int column = 1; column <= c.columns; ++column)
        text += terminal.At(row, column).character;
      // On a row of blanks the search gives npos, and adding 1 makes that 0, so the whole text
      // goes and compares equal to the empty row expected.
      text.erase(text.find_last_not_of(' ') + 1);
      const std::string expected = row <= static_cast<int>(c.shown.size()) ? c.shown[row - 1] : "";
      EXPECT_EQ(text, expected) << c.rows << " x " << c.columns << ", row " << row;
    }
  }
}

TEST(EscapeWriter, FullRedrawOfAFullScreen) {
  EscapeWriter writer = Drawn(kBceEch);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // No cell is a blank, so there is nothing to erase and every one of the 25 x 80 costs its
      // byte.
      writer.PutCell({row, column}, {static_cast<unsigned char>('A' + (row + column) % 26),
                                     kBrightWhiteOnMagenta});
    }
  }
  writer.Draw();
  writer.ClearPending();
  // Treats nothing on the terminal as known, so even cells that are already right are sent again.
  // Row 1 needs no address, as setting the region has homed the cursor.
  writer.Redraw();
  // The 2000 characters; the cursor mark and the region (13 bytes); the
  // colours from nothing (10); CR LF to each next row, but an address for
  // row 25 below the region's bottom line.
  EXPECT_EQ(writer.Draw().size(), 2000u + 13 + 10 + 23 * 2 + 5);
}

}  // namespace
}  // namespace quillmere
