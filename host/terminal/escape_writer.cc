// EscapeWriter: grid changes into ECMA-48 sequences, the cheapest per row, with cursor and colour
// tracking.
#include "host/terminal/escape_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

#include "host/terminal/size_notice.h"

namespace quillmere {
namespace {

// The text palette orders its first eight colours black, blue, green, cyan,
// red, magenta, brown, white; the terminal's SGR colours run black, red,
// green, yellow, blue, magenta, cyan, white.
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Number(int n) { return std::to_string(n); }

// CSI, a number (left out when it is 1, the default), and the final byte;
// built by appending, which GCC 12 reads without a false -Wrestrict alarm.
std::string Sequence(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += Number(n);
  s += final;
  return s;
}

std::string ForegroundCode(int foreground) {
  return Number((foreground < 8 ? 30 : 90) + kTerminalColour[foreground & 7]);
}
std::string BackgroundCode(int background) { return Number(40 + kTerminalColour[background]); }

bool IsBlank(Cell cell) { return Glyph(cell.character) == ' '; }

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }  // 1 to 999: rows, columns, counts

}  // namespace

EscapeWriter::EscapeWriter(int width, TerminalCaps caps)
    : width_(width),
      caps_(caps),
      cells_(static_cast<std::size_t>(kRows * width)),
      shown_(cells_.size()) {
  assert(width == 40 || width == 80);
}

bool EscapeWriter::Fits() const { return columns_ >= width_ && rows_ >= kTextWindowRows; }

void EscapeWriter::Start(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  out_ += "\x1b[?7l";
  holding_ = true;
  Takeover();
}

void EscapeWriter::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  Takeover();
}

void EscapeWriter::Redraw() { Takeover(); }

// From here on nothing is known of what the terminal shows; the next drawing
// covers every cell.
void EscapeWriter::Takeover() {
  state_ = TerminalState{.cursor = std::nullopt, .column_known = false, .colours = std::nullopt};
  std::fill(shown_.begin(), shown_.end(), std::nullopt);
  changed_rows_.fill(true);
  clear_asked_ = false;
  out_ += cursor_mark_visible_ ? "\x1b[?25h" : "\x1b[?25l";
  if (!Fits()) {
    ResetAttribute();
    Csi("2J");
    Csi("r");
    region_set_ = false;
    wipe_ = false;
    // A terminal of one row may take no region of one row, and then the
    // cursor stays where it was: every line is placed anew.
    state_.cursor.reset();
    // Centred, each line on its own.
    const std::vector<std::string> notice = SizeNotice(width_, rows_, columns_);
    const int top = std::max(1, (rows_ - static_cast<int>(notice.size())) / 2 + 1);
    for (std::size_t i = 0; i < notice.size(); ++i) {
      MoveTo(top + static_cast<int>(i),
             std::max(1, (columns_ - static_cast<int>(notice[i].size())) / 2 + 1));
      out_ += notice[i];
      state_.cursor.reset();
    }
    return;
  }
  // Rows 1 to 24 scroll; row 25 (and whatever lies below) stays. Sent also
  // to a terminal of 24 rows, in case someone else left a region set.
  region_set_ = rows_ > kTextWindowRows;
  Csi(region_set_ ? "1;24r" : "r");
  state_.cursor = ScreenPosition{1, 1};
  state_.column_known = true;
  // Beside or below the screen the terminal's own colours must show.
  wipe_ = !ExactFit();
}

void EscapeWriter::PutCell(ScreenPosition at, Cell cell) {
  assert(at.row >= 1 && at.row <= kRows && at.column >= 1 && at.column <= width_);
  Cell& slot = cells_[Index(at)];
  if (slot == cell) return;
  slot = cell;
  changed_rows_[at.row - 1] = true;
}

void EscapeWriter::ScrollTextWindow(Attribute blank) {
  const auto scroll = [this](auto& grid, auto blank_cell) {
    std::copy(grid.begin() + width_, grid.begin() + kTextWindowRows * width_, grid.begin());
    std::fill(grid.begin() + (kTextWindowRows - 1) * width_,
              grid.begin() + kTextWindowRows * width_, blank_cell);
  };
  scroll(cells_, Cell{' ', blank});
  std::copy(changed_rows_.begin() + 1, changed_rows_.begin() + kTextWindowRows,
            changed_rows_.begin());
  changed_rows_[kTextWindowRows - 1] = true;
  if (!Fits() || holding_ || wipe_) return;  // the next drawing covers every cell anyway
  // An index at the bottom of the scrolling region. With bce the new line is
  // erased in the current background; on a wider terminal it must be the
  // terminal's own colours beside the screen, and the screen's part is drawn.
  std::optional<Cell> new_line;
  if (caps_.back_colour_erase && columns_ == width_) {
    out_ += Sgr(state_, blank);
    state_.colours = blank;
    state_.colours_reset = false;
    new_line = Cell{' ', blank};
  } else if (columns_ > width_ && !state_.colours_reset) {
    ResetAttribute();
  }
  scroll(shown_, new_line);
  if (!state_.cursor || state_.cursor->row != kTextWindowRows) MoveTo(kTextWindowRows, 1);
  out_ +=
      "\x1b"
      "D";
}

void EscapeWriter::ClearAll(Attribute blank) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', blank});
  changed_rows_.fill(true);
  clear_asked_ = true;
  clear_attribute_ = blank;
}

void EscapeWriter::ShowCursorMark(bool visible) {
  if (visible == cursor_mark_visible_) return;
  cursor_mark_visible_ = visible;
  out_ += visible ? "\x1b[?25h" : "\x1b[?25l";
}

void EscapeWriter::Bell() {
  DrawChanges();
  out_ += '\a';
}

void EscapeWriter::Finish(ScreenPosition cursor_mark) {
  // Only the hand-back: each console operation has drawn its changes, and a
  // copy of the writer may prepare these bytes ahead for a signal handler.
  changed_rows_.fill(false);
  holding_ = wipe_ = clear_asked_ = false;
  if (!state_.colours_reset) ResetAttribute();
  Csi("r");  // whole-screen scrolling again; this homes the cursor
  region_set_ = false;
  state_.cursor = ScreenPosition{1, 1};
  state_.column_known = true;
  out_ += "\x1b[?7h";
  if (!Fits()) {
    Csi("2J");
    state_.cursor.reset();  // not homed on a terminal of one row (see Takeover)
    MoveTo(1, 1);
  } else {
    const int column = std::clamp(cursor_mark.column, 1, columns_);
    const int row = std::clamp(cursor_mark.row, 1, kRows);
    MoveTo(std::min(row, rows_), column);
    // A mark below a 24-row terminal: scroll so that the shell goes on below.
    for (int extra = row - rows_; extra > 0; --extra) out_ += '\n';
  }
  out_ += "\x1b[?25h";
  cursor_mark_visible_ = true;
}

const std::string& EscapeWriter::Pending() {
  DrawChanges();
  return out_;
}

void EscapeWriter::DrawChanges() {
  if (!Fits()) return;
  if (holding_) {
    if (std::all_of(cells_.begin(), cells_.end(), [](Cell c) { return c == Cell{}; })) return;
    holding_ = false;
  }
  if (wipe_) {
    wipe_ = false;
    if (!state_.colours_reset) ResetAttribute();
    Csi("2J");
    std::fill(shown_.begin(), shown_.end(), std::nullopt);
    changed_rows_.fill(true);
  }
  const bool may_clear = clear_asked_ && caps_.back_colour_erase && ExactFit();
  clear_asked_ = false;
  if (!may_clear) {
    out_ += ChangesFrom(state_, shown_);
    changed_rows_.fill(false);
    return;
  }
  // A clear in the blank's background, then what differs from it; or what
  // differs from the terminal as it is, when that is shorter.
  TerminalState plain_state = state_;
  std::vector<std::optional<Cell>> plain_shown = shown_;
  const std::string plain = ChangesFrom(plain_state, plain_shown);
  TerminalState cleared_state = state_;
  std::string cleared = Sgr(cleared_state, clear_attribute_) + "\x1b[2J";
  cleared_state.colours = clear_attribute_;
  cleared_state.colours_reset = false;
  std::vector<std::optional<Cell>> cleared_shown(shown_.size(), Cell{' ', clear_attribute_});
  cleared += ChangesFrom(cleared_state, cleared_shown);
  if (cleared.size() < plain.size()) {
    out_ += cleared;
    state_ = cleared_state;
    shown_ = std::move(cleared_shown);
  } else {
    out_ += plain;
    state_ = plain_state;
    shown_ = std::move(plain_shown);
  }
  changed_rows_.fill(false);
}

std::string EscapeWriter::ChangesFrom(TerminalState& state,
                                      std::vector<std::optional<Cell>>& shown) const {
  std::string out;
  for (int row = 1; row <= VisibleRows(); ++row) {
    if (changed_rows_[row - 1]) DrawRow(row, state, shown, out);
  }
  return out;
}

// The steps that bring one row from what the terminal shows to the grid.
// Each column from the first to the last that differs is reached by one of:
// writing the cell (also one that is already right, when that is cheaper
// than moving over it), moving the cursor to the next cell that differs,
// or, with bce, erasing a run of blanks with ECH (the cursor stays) or to
// the end of the line. The cheapest sequence is found column by column, for
// each colour the terminal may be left in; a handful of colours per row.
struct EscapeWriter::Step {
  enum Kind { kNone, kEnter, kWrite, kSkip, kErase, kEraseLine } kind = kNone;
  int cost = std::numeric_limits<int>::max();
  int from_column = 0;  // the state this step was taken from
  int from_colour = 0;
  int count = 0;  // kEnter: the column entered at; kErase: the cells erased
};

void EscapeWriter::DrawRow(int row, TerminalState& state, std::vector<std::optional<Cell>>& shown,
                           std::string& out) const {
  const int w = width_;
  const auto want = [&](int column) { return cells_[Index({row, column})]; };
  std::array<bool, 82> differs{};
  int first = 0, last = 0;
  for (int column = 1; column <= w; ++column) {
    const std::optional<Cell>& now = shown[Index({row, column})];
    differs[column] = !now || *now != want(column);
    if (differs[column]) {
      if (first == 0) first = column;
      last = column;
    }
  }
  if (first == 0) return;

  // next_differing[c]: the first differing column after c (w + 1 if none);
  // last_differing[c]: the last differing column up to c (0 if none);
  // blank_end[c]: where the run of cells equal to a blank at c ends.
  std::array<int, 82> next_differing{}, last_differing{}, blank_end{};
  next_differing[w] = w + 1;
  for (int column = w - 1; column >= 0; --column) {
    next_differing[column] = differs[column + 1] ? column + 1 : next_differing[column + 1];
  }
  for (int column = 1; column <= w; ++column) {
    last_differing[column] = differs[column] ? column : last_differing[column - 1];
  }
  for (int column = w; column >= 1; --column) {
    blank_end[column] =
        column < w && want(column + 1) == want(column) ? blank_end[column + 1] : column;
  }

  // The colours the terminal may be in: as it is now (slot 0), then each
  // attribute of the row.
  std::vector<std::optional<Attribute>> colours = {state.colours};
  const auto slot_of = [&colours](Attribute attribute) {
    for (std::size_t i = 1; i < colours.size(); ++i) {
      if (colours[i] == attribute) return static_cast<int>(i);
    }
    colours.push_back(attribute);
    return static_cast<int>(colours.size() - 1);
  };
  std::array<int, 82> slot_at{};
  for (int column = 1; column <= last; ++column) slot_at[column] = slot_of(want(column).attribute);
  const std::size_t slots = colours.size();
  // sgr[from * slots + to]: the bytes from one colour slot to another's attribute.
  std::vector<int> sgr(slots * slots);
  for (std::size_t from = 0; from < slots; ++from) {
    TerminalState s;
    s.colours = colours[from];
    s.colours_reset = from == 0 && state.colours_reset;
    for (std::size_t to = 1; to < slots; ++to) {
      sgr[from * slots + to] = static_cast<int>(Sgr(s, *colours[to]).size());
    }
  }
  const auto sgr_cost = [&](int from, int to) {
    return sgr[static_cast<std::size_t>(from) * slots + static_cast<std::size_t>(to)];
  };
  // Forward along the row: CHA or CUF, as Move would choose.
  const auto move_cost = [](int from, int to) {
    const int distance = to - from;
    return std::min(3 + Digits(to), distance == 1 ? 3 : 3 + Digits(distance));
  };
  const auto erase_bytes = [](int count) { return Sequence(count, 'X'); };

  std::vector<Step> steps(static_cast<std::size_t>(w + 2) * slots);
  const auto at = [&](int column, int slot) -> Step& {
    return steps[static_cast<std::size_t>(column) * slots + static_cast<std::size_t>(slot)];
  };
  Step end;  // the best way to have the whole row right
  const auto relax = [](Step& target, Step candidate) {
    if (candidate.cost < target.cost) target = candidate;
  };

  // Entering the row: at the first differing column, at column 1 (after a
  // line end, say), or where the cursor already stands on this row.
  const auto enter = [&](int column) {
    const int cost = static_cast<int>(Move(state, {row, column}).size());
    relax(at(column, 0), Step{.kind = Step::kEnter, .cost = cost, .count = column});
  };
  enter(first);
  if (first > 1) enter(1);
  if (state.cursor && state.column_known && state.cursor->row == row &&
      state.cursor->column < first) {
    enter(state.cursor->column);
  }

  for (int column = 1; column <= last; ++column) {
    for (int slot = 0; slot < static_cast<int>(slots); ++slot) {
      const Step& here = at(column, slot);
      if (here.kind == Step::kNone) continue;
      const Step from{.cost = here.cost, .from_column = column, .from_colour = slot};
      const Cell cell = want(column);
      // Write this cell.
      Step write = from;
      write.kind = Step::kWrite;
      write.cost += sgr_cost(slot, slot_at[column]) + 1;
      relax(column == last ? end : at(column + 1, slot_at[column]), write);
      // Move over right cells to the next that differs.
      if (!differs[column]) {
        const int next = next_differing[column];
        Step skip = from;
        skip.kind = Step::kSkip;
        skip.cost += move_cost(column, next);
        relax(at(next, slot), skip);
      }
      if (!caps_.back_colour_erase || !differs[column] || !IsBlank(cell)) continue;
      const int run_end = blank_end[column];
      const int blank_slot = slot_at[column];
      const int colour_cost = sgr_cost(slot, blank_slot);
      // Erase to the end of the line: it must be the terminal's last column.
      if (run_end == w && columns_ == w) {
        Step line = from;
        line.kind = Step::kEraseLine;
        line.cost += colour_cost + 3;
        relax(end, line);
      }
      if (caps_.erase_characters) {
        const int erase_last = last_differing[run_end];
        const int count = erase_last - column + 1;
        const int next = next_differing[erase_last];
        Step erase = from;
        erase.kind = Step::kErase;
        erase.count = count;
        erase.cost += colour_cost + (count == 1 ? 3 : 3 + Digits(count));
        if (next > last) {
          relax(end, erase);
        } else {
          erase.cost += move_cost(column, next);
          relax(at(next, blank_slot), erase);
        }
      }
    }
  }

  // Back from the end to the entry, then the steps in order.
  std::vector<Step> path = {end};
  for (Step step = end; step.kind != Step::kEnter;) {
    step = at(step.from_column, step.from_colour);
    path.push_back(step);
  }
  std::reverse(path.begin(), path.end());
  // Each step but the entry acts at the column of the step before it.
  const auto move_to = [&](int column) {
    out += Move(state, {row, column});
    state.cursor = ScreenPosition{row, column};
    state.column_known = true;
  };
  const auto colour = [&](Attribute attribute) {
    out += Sgr(state, attribute);
    state.colours = attribute;
    state.colours_reset = false;
  };
  int column = 0;
  for (const Step& step : path) {
    if (step.kind == Step::kEnter) {
      column = step.count;
      move_to(column);
      continue;
    }
    column = step.from_column;
    const Cell cell = want(column);
    switch (step.kind) {
      case Step::kWrite:
        colour(cell.attribute);
        out += Glyph(cell.character);
        shown[Index({row, column})] = cell;
        // With wrapping off the cursor stays on the last column, but
        // terminals differ there: only the row is certain.
        if (column >= columns_) {
          state.column_known = false;
        } else {
          state.cursor->column = column + 1;
        }
        break;
      case Step::kSkip: move_to(next_differing[column]); break;
      case Step::kErase: {
        colour(cell.attribute);
        out += erase_bytes(step.count);
        for (int c = column; c < column + step.count; ++c) shown[Index({row, c})] = cell;
        const int next = next_differing[column + step.count - 1];
        if (next <= last) move_to(next);
        break;
      }
      case Step::kEraseLine:
        colour(cell.attribute);
        out += "\x1b[K";
        for (int c = column; c <= w; ++c) shown[Index({row, c})] = cell;
        break;
      case Step::kNone:
      case Step::kEnter: break;
    }
  }
}

std::string EscapeWriter::Move(const TerminalState& state, ScreenPosition to) const {
  if (state.cursor && state.column_known && *state.cursor == to) return "";
  std::string best = "\x1b[";
  if (to.row != 1 || to.column != 1) best += Number(to.row);
  if (to.column != 1) {
    best += ';';
    best += Number(to.column);
  }
  best += "H";
  if (!state.cursor) return best;
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  const ScreenPosition from = *state.cursor;
  if (from.row == to.row) {
    if (to.column == 1) consider("\r");
    consider(Sequence(to.column, 'G'));
    if (state.column_known) {
      const int distance = to.column - from.column;
      if (distance == -1) consider("\b");
      if (distance > 0) consider(Sequence(distance, 'C'));
      if (distance < 0) consider(Sequence(-distance, 'D'));
    }
  } else if (to.row == from.row + 1 && to.column == 1 && from.row != kTextWindowRows &&
             from.row < rows_) {
    // A line feed scrolls only at the region's bottom line.
    consider("\r\n");
  } else if (state.column_known && from.column == to.column &&
             (!region_set_ || (to.row <= kTextWindowRows) == (from.row <= kTextWindowRows))) {
    // Up and down stop at the scrolling region's margins, so they are used
    // only on one side of its bottom line.
    const int distance = to.row - from.row;
    if (distance > 0) consider(Sequence(distance, 'B'));
    if (distance < 0) consider(Sequence(-distance, 'A'));
  }
  return best;
}

std::string EscapeWriter::Sgr(const TerminalState& state, Attribute to) {
  if (state.colours == to) return "";
  std::string parameters;
  auto add = [&parameters](const std::string& code) {
    if (!parameters.empty()) parameters += ';';
    parameters += code;
  };
  if (!state.colours) {
    if (!state.colours_reset) add("0");  // whatever the terminal had: from nothing
    if (to.Blinking()) add("5");
    add(ForegroundCode(to.Foreground()));
    add(BackgroundCode(to.Background()));
  } else {
    const Attribute from = *state.colours;
    if (from.Blinking() != to.Blinking()) add(to.Blinking() ? "5" : "25");
    if (from.Foreground() != to.Foreground()) add(ForegroundCode(to.Foreground()));
    if (from.Background() != to.Background()) add(BackgroundCode(to.Background()));
  }
  return "\x1b[" + parameters + "m";
}

void EscapeWriter::MoveTo(int row, int column) {
  out_ += Move(state_, {row, column});
  state_.cursor = ScreenPosition{row, column};
  state_.column_known = true;
}

void EscapeWriter::ResetAttribute() {
  Csi("0m");
  state_.colours.reset();
  state_.colours_reset = true;
}

void EscapeWriter::Csi(std::string_view parameters) {
  out_ += "\x1b[";
  out_ += parameters;
}

}  // namespace quillmere
