// EscapeWriter: the exact bytes for each kind of change, and a model terminal
// that replays them to show that what the terminal would show is the grid.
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

constexpr Attribute kWhiteOnBlack{0x07};
constexpr Attribute kBrightWhiteOnMagenta{0x5F};
constexpr Attribute kBrightWhiteOnBlue{0x1F};
constexpr Attribute kBlinkingYellow{0x8E};

// A writer that has taken over a terminal of `rows` x `columns`, its start bytes gone.
EscapeWriter Started(int rows, int columns, int width = 80) {
  EscapeWriter writer(width);
  writer.Start(rows, columns);
  writer.ClearPending();
  return writer;
}

std::string Repeat(std::string_view part, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += part;
  return all;
}

TEST(EscapeWriter, StartClearsTheTerminalInWhiteOnBlack) {
  EscapeWriter writer(80);
  writer.Start(25, 80);
  // Wrapping off, cursor mark hidden, the terminal erased, rows 1-24 made the
  // scrolling region; then each row one erase in white on black, moving down
  // one row at a time except across the region's bottom line.
  EXPECT_EQ(writer.Pending(),
            "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J\x1b[1;24r"
            "\x1b[0;37;40m\x1b[80X" +
                Repeat("\x1b[B\x1b[80X", 23) + "\x1b[25H\x1b[80X");
}

TEST(EscapeWriter, BytesForOneChange) {
  struct Case {
    const char* what;
    std::function<void(EscapeWriter&)> change;
    std::string bytes;
  };
  const Case cases[] = {
      {"cursor already there",
       [](EscapeWriter& w) {
         w.PutCell({5, 10}, {'a', kWhiteOnBlack});
         w.PutCell({5, 11}, {'b', kWhiteOnBlack});
       },
       "\x1b[5;10Hab"},
      {"further along the row: the shortest move",
       [](EscapeWriter& w) {
         w.PutCell({5, 10}, {'a', kWhiteOnBlack});
         w.PutCell({5, 20}, {'b', kWhiteOnBlack});
         w.PutCell({5, 1}, {'c', kWhiteOnBlack});
         w.PutCell({6, 1}, {'d', kWhiteOnBlack});
         w.PutCell({6, 1}, {'e', kWhiteOnBlack});
       },
       "\x1b[5;10Ha\x1b[9Cb\rc\x1b[6Hd\re"},
      {"echo of one digit elsewhere, colour unchanged",
       [](EscapeWriter& w) {
         w.PutCell({12, 30}, {'2', kWhiteOnBlack});
       },
       "\x1b[12;30H2"},
      {"the same cell again costs nothing",
       [](EscapeWriter& w) {
         w.PutCell({12, 30}, {'2', kWhiteOnBlack});
         w.PutCell({12, 30}, {'2', kWhiteOnBlack});
         w.PutCell({1, 1}, {' ', kWhiteOnBlack});  // blank, as after the start
       },
       "\x1b[12;30H2"},
      {"colour changed: only the parts that change",
       [](EscapeWriter& w) {
         w.PutCell({1, 1}, {'x', kBrightWhiteOnMagenta});
         w.PutCell({1, 2}, {'y', Attribute{0x5E}});  // yellow on magenta: foreground only
         w.PutCell({1, 3}, {'z', kBlinkingYellow});  // blinking, black background
         w.PutCell({1, 4}, {'w', kWhiteOnBlack});
       },
       "\x1b[H\x1b[97;45mx\x1b[93my\x1b[5;40mz\x1b[25;37mw"},
      {"palette order: blue, green, cyan, red, magenta, brown foregrounds",
       [](EscapeWriter& w) {
         for (int colour = 1; colour <= 6; ++colour) {
           w.PutCell({2, colour}, {'#', Attribute{static_cast<std::uint8_t>(colour)}});
         }
       },
       "\x1b[2H\x1b[34m#\x1b[32m#\x1b[36m#\x1b[31m#\x1b[35m#\x1b[33m#"},
      {"last column: the cursor is placed afresh after it",
       [](EscapeWriter& w) {
         w.PutCell({3, 80}, {'z', kWhiteOnBlack});
         w.PutCell({4, 1}, {'y', kWhiteOnBlack});
       },
       "\x1b[3;80Hz\x1b[4Hy"},
      {"the very last cell, with wrapping off, cannot scroll",
       [](EscapeWriter& w) {
         w.PutCell({25, 80}, {'z', kWhiteOnBlack});
         w.PutCell({25, 79}, {'y', kWhiteOnBlack});
       },
       "\x1b[80Gz\x1b[25;79Hy"},  // the start left the cursor on row 25
      {"a scroll: an index at the region's bottom line, in the blank's colours",
       [](EscapeWriter& w) { w.ScrollTextWindow(kBrightWhiteOnBlue); },
       "\x1b[97;44m\x1b[24H\x1b"
       "D"},
      {"a second scroll from where the first left the cursor",
       [](EscapeWriter& w) {
         w.ScrollTextWindow(kWhiteOnBlack);
         w.ScrollTextWindow(kWhiteOnBlack);
       },
       "\x1b[24H\x1b"
       "D\x1b"
       "D"},
      {"a clear: one erase in the blank's colours",
       [](EscapeWriter& w) { w.ClearAll(kBrightWhiteOnMagenta); }, "\x1b[97;45m\x1b[2J"},
      {"the cursor mark, shown and hidden only when it changes",
       [](EscapeWriter& w) {
         w.ShowCursorMark(false);
         w.ShowCursorMark(true);
         w.ShowCursorMark(true);
         w.ShowCursorMark(false);
       },
       "\x1b[?25h\x1b[?25l"},
      {"a tone on a terminal without a tone generator", [](EscapeWriter& w) { w.Bell(); }, "\a"},
      {"the end: colours, whole-screen scrolling, wrapping, the cursor mark",
       [](EscapeWriter& w) {
         w.Finish({2, 1});
       },
       "\x1b[0m\x1b[r\x1b[?7h\x1b[B\x1b[?25h"},
      {"the end with the mark lower down",
       [](EscapeWriter& w) {
         w.Finish({16, 1});
       },
       "\x1b[0m\x1b[r\x1b[?7h\x1b[16H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    EscapeWriter writer = Started(25, 80);
    c.change(writer);
    EXPECT_EQ(writer.Pending(), c.bytes) << c.what;
  }
}

TEST(EscapeWriter, EchoOfOneDigitStaysWithinSixteenBytes) {
  EscapeWriter writer = Started(25, 80);
  writer.PutCell({12, 15}, {'E', Attribute{0x0F}});
  writer.PutCell({1, 1}, {'x', kWhiteOnBlack});  // the cursor and colours are elsewhere
  writer.ClearPending();
  writer.PutCell({12, 30}, {'2', Attribute{0x0F}});
  EXPECT_EQ(writer.Pending(), "\x1b[12;30H\x1b[97m2");
  EXPECT_LE(writer.Pending().size(), 16u);
}

TEST(EscapeWriter, ScrollMovesTheGridAndKeepsRow25) {
  EscapeWriter writer = Started(25, 80);
  writer.PutCell({1, 1}, {'a', kWhiteOnBlack});
  writer.PutCell({2, 1}, {'b', kWhiteOnBlack});
  writer.PutCell({24, 1}, {'c', kWhiteOnBlack});
  writer.PutCell({25, 1}, {'d', kWhiteOnBlack});
  writer.ScrollTextWindow(kBrightWhiteOnBlue);
  EXPECT_EQ(writer.At({1, 1}).character, 'b');
  EXPECT_EQ(writer.At({23, 1}).character, 'c');
  EXPECT_EQ(writer.At({24, 1}), (Cell{' ', kBrightWhiteOnBlue}));
  EXPECT_EQ(writer.At({24, 80}), (Cell{' ', kBrightWhiteOnBlue}));
  EXPECT_EQ(writer.At({25, 1}).character, 'd');
}

TEST(EscapeWriter, WiderTerminalKeepsItsOwnColoursBesideTheScreen) {
  EscapeWriter writer = Started(30, 100);
  writer.ScrollTextWindow(kBrightWhiteOnBlue);
  // The scrolled-in line is erased across the whole terminal; the part
  // beyond column 80 goes back to the terminal's default colours.
  EXPECT_EQ(writer.Pending(),
            "\x1b[97;44m\x1b[24H\x1b"
            "D\x1b[81G\x1b[0m\x1b[K");
  writer.ClearPending();
  writer.ClearAll(kBrightWhiteOnMagenta);
  std::string rows =
      "\x1b[0;97;45m\x1b[H\x1b[80X" + Repeat("\x1b[B\x1b[80X", 23) + "\x1b[25H\x1b[80X";
  EXPECT_EQ(writer.Pending(), rows);
}

TEST(EscapeWriter, TerminalOf24RowsShowsRows1To24) {
  EscapeWriter writer = Started(24, 80);
  EXPECT_TRUE(writer.Fits());
  writer.PutCell({25, 1}, {'h', kWhiteOnBlack});  // kept, not drawn
  EXPECT_EQ(writer.Pending(), "");
  EXPECT_EQ(writer.At({25, 1}).character, 'h');
  // The end on row 25 goes to the last row and scrolls once.
  writer.Finish({25, 1});
  EXPECT_EQ(writer.Pending(), "\x1b[0m\x1b[r\x1b[?7h\x1b[24H\n\x1b[?25h");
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
    EscapeWriter writer(c.width);
    writer.Start(c.rows, c.columns);
    EXPECT_EQ(writer.Fits(), c.fits) << c.rows << "x" << c.columns;
  }

  EscapeWriter writer(40);
  writer.Start(20, 60);
  // "Terminal too small: needs 40 x 24" is 33 long: centred at (10, 14).
  EXPECT_EQ(writer.Pending(),
            "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J\x1b[r\x1b[10;14HTerminal too small: needs 40 x 24");
  writer.ClearPending();
  writer.PutCell({2, 1}, {'Q', kBrightWhiteOnMagenta});
  writer.ScrollTextWindow(kWhiteOnBlack);
  EXPECT_EQ(writer.Pending(), "");
  writer.Resize(25, 40);
  const std::string& redraw = writer.Pending();
  EXPECT_EQ(redraw.substr(0, 21), "\x1b[?25l\x1b[0m\x1b[2J\x1b[1;24r");
  EXPECT_NE(redraw.find("\x1b[0;97;45mQ"), std::string::npos);  // scrolled up to row 1
  writer.ClearPending();
  // Narrower than the notice: cut to the terminal's width.
  writer.Resize(5, 10);
  EXPECT_EQ(writer.Pending(), "\x1b[?25l\x1b[0m\x1b[2J\x1b[r\x1b[3HTerminal t");
}

// A terminal reduced to what the writer may rely on: ECMA-48 cursor moves,
// SGR colours, erases filling with the current background, a scrolling
// region, and wrapping off.
class ModelTerminal {
 public:
  struct Cell {
    char character = ' ';
    int foreground = 39, background = 49;
    bool blinking = false;
  };
  ModelTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(rows * columns), bottom_(rows) {}

  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char b = bytes[i];
      if (b == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == 'D') {
        ++i;
        LineFeed();
      } else if (b == '\x1b') {
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        ASSERT_LT(end, bytes.size());
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (b == '\r') {
        column_ = 1;
      } else if (b == '\b') {
        column_ = std::max(1, column_ - 1);
      } else if (b == '\n') {
        LineFeed();
      } else if (b == '\a') {
      } else {
        ASSERT_GE(b, 32) << "control byte written";
        ASSERT_FALSE(wrap_) << "wrapping should be off";
        Cell& cell = At(row_, column_);
        cell = {b, foreground_, background_, blinking_};
        column_ = std::min(columns_, column_ + 1);
      }
    }
  }
  const Cell& At(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool CursorVisible() const { return cursor_visible_; }

 private:
  Cell& At(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }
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
  void Erase(int row, int from, int to) {
    for (int c = from; c <= std::min(to, columns_); ++c)
      At(row, c) = {' ', foreground_, background_};
  }
  void LineFeed() {
    if (row_ != bottom_) {
      row_ = std::min(rows_, row_ + 1);
      return;
    }
    for (int r = top_; r < bottom_; ++r) {
      for (int c = 1; c <= columns_; ++c) At(r, c) = At(r + 1, c);
    }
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
    const int first = n[0] == 0 ? 1 : n[0];
    switch (final) {
      case 'H':
        row_ = std::clamp(first, 1, rows_);
        column_ = std::clamp(n.size() > 1 && n[1] > 0 ? n[1] : 1, 1, columns_);
        break;
      case 'G': column_ = std::clamp(first, 1, columns_); break;
      case 'C': column_ = std::min(columns_, column_ + first); break;
      case 'D': column_ = std::max(1, column_ - first); break;
      case 'A': row_ = std::max(row_ >= top_ ? top_ : 1, row_ - first); break;
      case 'B': row_ = std::min(row_ <= bottom_ ? bottom_ : rows_, row_ + first); break;
      case 'X': Erase(row_, column_, column_ + first - 1); break;
      case 'K': Erase(row_, column_, columns_); break;
      case 'J':
        ASSERT_EQ(n[0], 2);
        for (int r = 1; r <= rows_; ++r) Erase(r, 1, columns_);
        break;
      case 'r':
        top_ = n[0] == 0 ? 1 : n[0];
        bottom_ = n.size() > 1 ? n[1] : rows_;
        row_ = column_ = 1;
        break;
      case 'm':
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
  std::vector<Cell> cells_;
  int row_ = 1, column_ = 1;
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
  const Size sizes[] = {{25, 80, 80}, {24, 80, 80}, {30, 100, 80}, {26, 45, 40}, {25, 40, 40}};
  for (const Size& size : sizes) {
    std::mt19937 random(2110);
    EscapeWriter writer(size.width);
    ModelTerminal terminal(size.rows, size.columns);
    writer.Start(size.rows, size.columns);
    ScreenPosition at{1, 1};
    for (int step = 0; step < 4000; ++step) {
      const int choice = static_cast<int>(random() % 100);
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
        const char character = random() % 3 == 0 ? ' ' : static_cast<char>('!' + random() % 90);
        writer.PutCell(at, {static_cast<unsigned char>(character), attribute});
        if (++at.column > size.width) at = {at.row % kRows + 1, 1};
      }
      terminal.Feed(writer.Pending());
      writer.ClearPending();
      if (step % 97 == 0) {
        ExpectShowsGrid(terminal, writer, size.rows, size.columns, "step " + std::to_string(step));
      }
    }
    ExpectShowsGrid(terminal, writer, size.rows, size.columns, "end");
    // A redraw from scratch shows the same.
    ModelTerminal fresh(size.rows, size.columns);
    fresh.Feed("\x1b[?7l");
    writer.Resize(size.rows, size.columns);
    fresh.Feed(writer.Pending());
    writer.ClearPending();
    ExpectShowsGrid(fresh, writer, size.rows, size.columns, "redraw");
    writer.Finish({2, 1});
    terminal.Feed(writer.Pending());
    EXPECT_EQ(terminal.Row(), 2);
    EXPECT_EQ(terminal.Column(), 1);
    EXPECT_TRUE(terminal.CursorVisible());
  }
}

TEST(EscapeWriter, FullRedrawOfAFullScreen) {
  EscapeWriter writer = Started(25, 80);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      writer.PutCell({row, column}, {static_cast<unsigned char>('A' + (row + column) % 26),
                                     kBrightWhiteOnMagenta});
    }
  }
  writer.ClearPending();
  writer.Redraw();
  // The 2000 characters; the start (cursor mark, SGR 0, erase, region: 21
  // bytes); one colour change (10); no move for row 1, then "ESC [ r H" for
  // rows 2-9 (4 bytes) and 10-25 (5 bytes), the cursor being placed afresh
  // after each last column.
  EXPECT_EQ(writer.Pending().size(), 2000u + 21 + 10 + 8 * 4 + 16 * 5);
}

}  // namespace
}  // namespace quillmere
