// PlanRow: the steps it plans for rows worked out by hand, and, for small
// rows, a plan as cheap as the cheapest that an exhaustive search finds.
#include "host/terminal/row_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/printers.h"

namespace quillmere {

void PrintTo(const RowStep& step, std::ostream* os) {
  static constexpr const char* kKinds[] = {"Move", "Write", "Erase", "EraseLine"};
  *os << kKinds[step.kind] << "(" << step.column << ", " << step.count << ")";
}

namespace {

constexpr Attribute kMagenta{0x5F};  // bright white on magenta
constexpr Attribute kBlue{0x1F};     // bright white on blue
constexpr Attribute kBlinking{0x8E};

constexpr TerminalCaps kBceEch{.back_colour_erase = true, .erase_characters = true};
constexpr TerminalCaps kBceOnly{.back_colour_erase = true, .erase_characters = false};
constexpr TerminalCaps kPlain{};

constexpr int kRow = 12;

RowStep Move(int column) { return {.kind = RowStep::kMove, .column = column}; }
RowStep Write(int column, int count = 1) {
  return {.kind = RowStep::kWrite, .column = column, .count = count};
}
RowStep Erase(int column, int count) {
  return {.kind = RowStep::kErase, .column = column, .count = count};
}
RowStep EraseLine(int column) { return {.kind = RowStep::kEraseLine, .column = column}; }

// `text` in magenta, padded with blanks to `width`.
std::vector<Cell> Magenta(std::string_view text, int width) {
  std::vector<Cell> cells(static_cast<std::size_t>(width), Cell{' ', kMagenta});
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells[i].character = static_cast<unsigned char>(text[i]);
  }
  return cells;
}

std::vector<std::optional<Cell>> Shown(const std::vector<Cell>& cells) {
  return {cells.begin(), cells.end()};
}

// The cursor below the row, where the last row's drawing left it, in magenta.
const TerminalState kBelow{.cursor = ScreenPosition{25, 2}, .colours = kMagenta};

TEST(RowPlan, StepsForRowsWorkedByHand) {
  struct Case {
    TerminalCaps caps;
    int columns;  // the terminal's; the row is 12 wide
    std::string_view before, after;
    TerminalState state;
    std::vector<RowStep> steps;
  };
  const TerminalState on_row_at_4{.cursor = ScreenPosition{kRow, 4}, .colours = kMagenta};
  const TerminalState on_row_at_9{.cursor = ScreenPosition{kRow, 9}, .colours = kMagenta};
  const Case cases[] = {
      // A row that shows what is wanted: nothing.
      {kBceEch, 12, "abc", "abc", kBelow, {}},
      // A blank already right is written again (1 byte), not moved over (3 or more).
      {kBceEch, 12, "a b", "x y", kBelow, {Move(1), Write(1, 3)}},
      // A long stretch already right is moved over: CSI 9 C.
      {kBceEch, 12, "a         b", "x         y", kBelow, {Move(1), Write(1), Move(11), Write(11)}},
      // Blanks to the terminal's last column: one erase to the end of the line.
      {kBceOnly, 12, "abcdefgh", "", kBelow, {Move(1), EraseLine(1)}},
      // A wider terminal: the row ends short of its last column, so ECH.
      {kBceEch, 20, "abcdefgh", "", kBelow, {Move(1), Erase(1, 8)}},
      // The same without ECH, or without bce: blanks.
      {kBceOnly, 20, "abcdefgh", "", kBelow, {Move(1), Write(1, 8)}},
      {kPlain, 12, "abcdefgh", "", kBelow, {Move(1), Write(1, 8)}},
      // Three blanks are cheaper than CSI 3 X.
      {kBceEch, 20, "abc  z", "     z", kBelow, {Move(1), Write(1, 3)}},
      // An erase, then a move on to the next change: 4 + 5 + 1 bytes, where
      // the blanks written cost 7 + 4 + 1.
      {kBceEch,
       20,
       "abcdefg   k",
       "          q",
       kBelow,
       {Move(1), Erase(1, 7), Move(11), Write(11)}},
      // Entered where the cursor stands on the row: the two cells before the
      // change written again cost 2 bytes, CSI 2 C 4.
      {kBceEch, 12, "ab   x", "ab   y", on_row_at_4, {Move(4), Write(4, 3)}},
      // Entered at column 1 by CR, the cheapest way there.
      {kBceEch, 12, "ab", "xb", on_row_at_9, {Move(1), Write(1)}},
  };
  for (const Case& c : cases) {
    const std::vector<Cell> want = Magenta(c.after, 12);
    const std::vector<std::optional<Cell>> shown = Shown(Magenta(c.before, 12));
    const TerminalTraits terminal{
        .caps = c.caps, .rows = 25, .columns = c.columns, .region_set = true};
    EXPECT_EQ(PlanRow(kRow, want, shown, c.state, terminal), c.steps)
        << "\"" << c.before << "\" to \"" << c.after << "\" on " << c.columns << " columns";
  }
}

TEST(RowPlan, ColoursChangeWhereTheCellsNeedThem) {
  const TerminalTraits terminal{.caps = kBceEch, .rows = 25, .columns = 12, .region_set = true};
  std::vector<Cell> want = Magenta("abc", 12);
  want[1].attribute = kBlue;
  const std::vector<std::optional<Cell>> unknown(12);
  // Nothing known of the row: the text written, the colours set from
  // nothing and changed twice, then the blanks erased to the end.
  EXPECT_EQ(PlanRow(kRow, want, unknown, TerminalState{}, terminal),
            (std::vector<RowStep>{Move(1), Write(1, 3), EraseLine(4)}));
  // Blinking blanks on a magenta terminal: one colour change (11 bytes) and
  // an erase, which fills with the blinking colours, beat 12 blanks written.
  std::vector<Cell> blinking(12, Cell{' ', kBlinking});
  EXPECT_EQ(PlanRow(kRow, blinking, Shown(Magenta("", 12)), kBelow, terminal),
            (std::vector<RowStep>{Move(1), EraseLine(1)}));
}

// What a plan costs: each step as the terminal takes it. Returns max() for
// a plan that leaves a cell wrong; fails the test for one that erases beside
// the row.
int PlayedCost(const std::vector<RowStep>& steps, const std::vector<Cell>& want,
               std::vector<std::optional<Cell>> shown, TerminalState state,
               const TerminalTraits& terminal) {
  int cost = 0;
  const auto colour = [&](Attribute attribute) {
    cost += static_cast<int>(ColourChange(state, attribute).size());
    state.colours = attribute;
    state.colours_reset = false;
  };
  for (const RowStep& step : steps) {
    const Cell first = want[static_cast<std::size_t>(step.column - 1)];
    switch (step.kind) {
      case RowStep::kMove:
        cost += static_cast<int>(CursorMove(state, terminal, {kRow, step.column}).size());
        state.cursor = ScreenPosition{kRow, step.column};
        state.column_known = true;
        break;
      case RowStep::kWrite:
        for (int column = step.column; column < step.column + step.count; ++column) {
          EXPECT_EQ(state.cursor, (ScreenPosition{kRow, column}));
          colour(want[static_cast<std::size_t>(column - 1)].attribute);
          cost += 1;
          shown[static_cast<std::size_t>(column - 1)] = want[static_cast<std::size_t>(column - 1)];
          state.cursor->column = column + 1;
        }
        break;
      case RowStep::kErase:
      case RowStep::kEraseLine: {
        EXPECT_EQ(state.cursor, (ScreenPosition{kRow, step.column}));
        EXPECT_TRUE(terminal.caps.back_colour_erase);
        if (step.kind == RowStep::kEraseLine) {
          EXPECT_EQ(terminal.columns, static_cast<int>(want.size()));
        } else {
          EXPECT_TRUE(terminal.caps.erase_characters);
          EXPECT_LE(step.column + step.count - 1, static_cast<int>(want.size()));
        }
        colour(first.attribute);
        const int count = step.kind == RowStep::kErase
                              ? step.count
                              : static_cast<int>(want.size()) - step.column + 1;
        cost += static_cast<int>(
            (step.kind == RowStep::kErase ? CsiSequence(count, 'X') : std::string("\x1b[K"))
                .size());
        for (int column = step.column; column < step.column + count; ++column) {
          shown[static_cast<std::size_t>(column - 1)] = Cell{' ', first.attribute};
        }
        break;
      }
    }
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (shown[i] != want[i]) return std::numeric_limits<int>::max();
  }
  return cost;
}

// The cheapest cost over every way of drawing the row from the left, once
// entered: from the cursor at `column` (columns before it right), write the
// cell, move on to any later column over right cells, or, with bce and a
// wanted blank that is wrong, erase a run of that blank with ECH of any
// length (then move on) or to the end of the line when the row ends at the
// terminal's last column. Each step costs the bytes it sends, the moves as
// CursorMove sends them.
class Exhaustive {
 public:
  Exhaustive(const std::vector<Cell>& want, const TerminalTraits& terminal)
      : want_(want), terminal_(terminal), w_(static_cast<int>(want.size())) {}

  int FromEntry(const std::vector<std::optional<Cell>>& shown, const TerminalState& state) const {
    int first = 1;
    while (first <= w_ && Right(shown, first)) ++first;
    if (first > w_) return 0;
    int best = kNone;
    // The entries PlanRow takes; another column reached from the row
    // above or below by one short move is not among them.
    std::vector<int> entries = {first, 1};
    if (state.cursor && state.column_known && state.cursor->row == kRow &&
        state.cursor->column < first) {
      entries.push_back(state.cursor->column);
    }
    for (const int column : entries) {
      const auto move = Moved(state, column);
      Relax(best, move, From(column, shown, move.second, false));
    }
    return best;
  }

 private:
  static constexpr int kNone = std::numeric_limits<int>::max();

  static void Relax(int& best, std::pair<int, TerminalState> move, int rest) {
    if (rest != kNone) best = std::min(best, move.first + rest);
  }
  bool Right(const std::vector<std::optional<Cell>>& shown, int column) const {
    return shown[static_cast<std::size_t>(column - 1)] ==
           want_[static_cast<std::size_t>(column - 1)];
  }
  Cell Want(int column) const { return want_[static_cast<std::size_t>(column - 1)]; }
  std::pair<int, TerminalState> Moved(TerminalState state, int column) const {
    const int cost = static_cast<int>(CursorMove(state, terminal_, {kRow, column}).size());
    state.cursor = ScreenPosition{kRow, column};
    state.column_known = true;
    return {cost, state};
  }
  static int Coloured(TerminalState& state, Attribute attribute) {
    const int cost = static_cast<int>(ColourChange(state, attribute).size());
    state.colours = attribute;
    state.colours_reset = false;
    return cost;
  }

  // The cursor at `column`; `erased`: the last step erased from here.
  int From(int column, const std::vector<std::optional<Cell>>& shown, const TerminalState& state,
           bool erased) const {
    int wrong = column;
    while (wrong <= w_ && Right(shown, wrong)) ++wrong;
    if (wrong > w_) return 0;
    int best = kNone;
    // Move on over right cells (the first wrong one is as far as it goes).
    for (int to = column + 1; to <= wrong; ++to) {
      auto move = Moved(state, to);
      Relax(best, move, From(to, shown, move.second, false));
    }
    if (erased) return best;
    // Write the cell.
    {
      TerminalState after = state;
      std::vector<std::optional<Cell>> now = shown;
      const int cost = Coloured(after, Want(column).attribute) + 1;
      now[static_cast<std::size_t>(column - 1)] = Want(column);
      after.cursor->column = column + 1;
      // The last column written, the row is right.
      const int rest = column == w_ ? 0 : From(column + 1, now, after, false);
      if (rest != kNone) best = std::min(best, cost + rest);
    }
    // An erase starts at a wrong cell, as in PlanRow (from a right blank
    // before it, an erase to the end may cost a byte less).
    if (!terminal_.caps.back_colour_erase || Glyph(Want(column).character) != ' ' ||
        wrong != column) {
      return best;
    }
    int run = column;
    while (run < w_ && Want(run + 1) == Want(column)) ++run;
    for (int end = column; end <= run; ++end) {
      const bool to_line_end = end == w_ && terminal_.columns == w_;
      TerminalState after = state;
      const int colour_cost = Coloured(after, Want(column).attribute);
      std::vector<std::optional<Cell>> now = shown;
      for (int c = column; c <= end; ++c) now[static_cast<std::size_t>(c - 1)] = Want(column);
      if (terminal_.caps.erase_characters) {
        const int rest = From(column, now, after, true);
        if (rest != kNone) {
          best = std::min(
              best,
              colour_cost + static_cast<int>(CsiSequence(end - column + 1, 'X').size()) + rest);
        }
      }
      if (to_line_end) best = std::min(best, colour_cost + 3);
    }
    return best;
  }

  const std::vector<Cell>& want_;
  const TerminalTraits& terminal_;
  int w_;
};

TEST(RowPlan, SmallRowsCostWhatTheCheapestWayCosts) {
  std::mt19937 random(19);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const TerminalCaps caps[] = {kBceEch, kBceOnly, kPlain};
  const Attribute attributes[] = {kMagenta, kBlue, kBlinking};
  for (int trial = 0; trial < 10000; ++trial) {
    const int w = 3 + pick(5);
    const TerminalTraits terminal{
        .caps = caps[pick(3)], .rows = 25, .columns = pick(2) ? w : w + 2, .region_set = true};
    std::vector<Cell> want;
    std::vector<std::optional<Cell>> shown;
    for (int column = 1; column <= w; ++column) {
      const Cell cell{static_cast<unsigned char>(pick(3) ? ' ' : 'a'), attributes[pick(3)]};
      want.push_back(cell);
      const int kind = pick(4);
      if (kind == 0) {
        shown.push_back(std::nullopt);
      } else if (kind == 1) {
        shown.push_back(Cell{static_cast<unsigned char>(pick(2) ? ' ' : 'b'), attributes[pick(3)]});
      } else {
        shown.push_back(cell);
      }
    }
    TerminalState state;
    switch (pick(4)) {
      case 0: break;  // nothing known
      case 1: state.cursor = ScreenPosition{kRow, 1 + pick(w)}; break;
      case 2: state.cursor = ScreenPosition{kRow + 1, 1 + pick(w)}; break;
      case 3: state.cursor = ScreenPosition{kRow, w}, state.column_known = false; break;
    }
    if (pick(2)) state.colours = attributes[pick(3)];
    state.colours_reset = !state.colours && pick(2);

    const std::vector<RowStep> steps = PlanRow(kRow, want, shown, state, terminal);
    const int planned = PlayedCost(steps, want, shown, state, terminal);
    ASSERT_NE(planned, std::numeric_limits<int>::max())
        << "trial " << trial << ": a cell left wrong";
    ASSERT_EQ(planned, Exhaustive(want, terminal).FromEntry(shown, state))
        << "trial " << trial << " " << testing::PrintToString(steps) << " want "
        << testing::PrintToString(want) << " shown " << testing::PrintToString(shown) << " caps "
        << terminal.caps.back_colour_erase << terminal.caps.erase_characters << " columns "
        << terminal.columns << " cursor " << testing::PrintToString(state.cursor)
        << state.column_known << " colours " << testing::PrintToString(state.colours)
        << state.colours_reset;
  }
}

}  // namespace
}  // namespace quillmere
