// EscapeWriter: grid changes into ECMA-48 sequences, each row as PlanRow plans it, with cursor
// and colour tracking.
#include "host/terminal/escape_writer.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "host/terminal/size_notice.h"

namespace quillmere {
EscapeWriter::EscapeWriter(int width, TerminalCaps caps)
    : width_(width), caps_(caps), cells_(width), shown_(static_cast<std::size_t>(kRows * width)) {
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
  if (cells_.Put(at, cell)) changed_rows_[at.row - 1] = true;
}

void EscapeWriter::ScrollTextWindow(Attribute blank) {
  cells_.ScrollTextWindow(blank);
  std::copy(changed_rows_.begin() + 1, changed_rows_.begin() + kTextWindowRows,
            changed_rows_.begin());
  changed_rows_[kTextWindowRows - 1] = true;
  if (!Fits() || holding_ || wipe_) return;  // the next drawing covers every cell anyway
  // An index at the bottom of the scrolling region. With bce the new line is
  // erased in the current background; on a wider terminal it must be the
  // terminal's own colours beside the screen, and the screen's part is drawn.
  std::optional<Cell> new_line;
  if (caps_.back_colour_erase && columns_ == width_) {
    out_ += ColourChange(state_, blank);
    state_.colours = blank;
    state_.colours_reset = false;
    new_line = Cell{' ', blank};
  } else if (columns_ > width_ && !state_.colours_reset) {
    ResetAttribute();
  }
  const auto window_end = shown_.begin() + kTextWindowRows * width_;
  std::copy(shown_.begin() + width_, window_end, shown_.begin());
  std::fill(window_end - width_, window_end, new_line);
  if (!state_.cursor || state_.cursor->row != kTextWindowRows) MoveTo(kTextWindowRows, 1);
  out_ +=
      "\x1b"
      "D";
}

void EscapeWriter::ClearAll(Attribute blank) {
  cells_.Clear(blank);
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

void EscapeWriter::Finish(ScreenPosition cursor_mark, Why why) {
  // Only the hand-back: each console operation has drawn its changes.
  out_ += HandBack(cursor_mark, why);
  changed_rows_.fill(false);
  holding_ = wipe_ = clear_asked_ = false;
  region_set_ = false;
  // The terminal is no longer ours: nothing is known of it until Start.
  state_ = TerminalState{.cursor = std::nullopt, .column_known = false, .colours = std::nullopt};
  cursor_mark_visible_ = true;
}

std::string EscapeWriter::HandBack(ScreenPosition cursor_mark, Why why) const {
  std::string out = why == Why::kEnd ? "" : "\x18";
  out += state_.colours_reset ? "" : "\x1b[0m";
  out += "\x1b[r";  // whole-screen scrolling again; this homes the cursor
  out += "\x1b[?7h";
  const TerminalTraits whole_screen{caps_, rows_, columns_, false};
  if (!Fits() || why == Why::kStop) {
    out += "\x1b[2J";
    // Not homed on a terminal of one row (see Takeover).
    out += CursorMove(TerminalState{}, whole_screen, {1, 1});
  } else {
    int column = std::clamp(cursor_mark.column, 1, columns_);
    int row = std::clamp(cursor_mark.row, 1, kRows);
    // The shell's report of the signal then starts a line of its own.
    if (why == Why::kSignalEnd && column != 1) {
      ++row;
      column = 1;
    }
    const TerminalState home{.cursor = ScreenPosition{1, 1},
                             .column_known = true,
                             .colours = std::nullopt,
                             .colours_reset = true};
    out += CursorMove(home, whole_screen, {std::min(row, rows_), column});
    // A mark below a 24-row terminal: scroll so that the shell goes on below.
    for (int extra = row - rows_; extra > 0; --extra) out += '\n';
  }
  out += "\x1b[?25h";
  return out;
}

const std::string& EscapeWriter::Draw() {
  DrawChanges();
  return out_;
}

void EscapeWriter::DrawChanges() {
  if (!Fits()) return;
  if (holding_) {
    const std::vector<Cell>& cells = cells_.Cells();
    if (std::all_of(cells.begin(), cells.end(), [](Cell c) { return c == Cell{}; })) return;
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
  std::string cleared = ColourChange(cleared_state, clear_attribute_) + "\x1b[2J";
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
    if (!changed_rows_[row - 1]) continue;
    const auto shown_row = std::span<const std::optional<Cell>>(shown).subspan(
        static_cast<std::size_t>(Index({row, 1})), static_cast<std::size_t>(width_));
    PlayRow(row, PlanRow(row, cells_.Row(row), shown_row, state, Traits()), state, shown, out);
  }
  return out;
}

void EscapeWriter::PlayRow(int row, const std::vector<RowStep>& steps, TerminalState& state,
                           std::vector<std::optional<Cell>>& shown, std::string& out) const {
  const auto colour = [&](Attribute attribute) {
    out += ColourChange(state, attribute);
    state.colours = attribute;
    state.colours_reset = false;
  };
  for (const RowStep& step : steps) {
    const Cell first = cells_.At({row, step.column});
    switch (step.kind) {
      case RowStep::kMove:
        out += CursorMove(state, Traits(), {row, step.column});
        state.cursor = ScreenPosition{row, step.column};
        state.column_known = true;
        break;
      case RowStep::kWrite:
        for (int column = step.column; column < step.column + step.count; ++column) {
          const Cell cell = cells_.At({row, column});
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
        }
        break;
      case RowStep::kErase:
        colour(first.attribute);
        out += CsiSequence(step.count, 'X');
        std::fill_n(shown.begin() + Index({row, step.column}), step.count, first);
        break;
      case RowStep::kEraseLine:
        colour(first.attribute);
        out += "\x1b[K";
        std::fill(shown.begin() + Index({row, step.column}),
                  shown.begin() + Index({row, width_}) + 1, first);
        break;
    }
  }
}

void EscapeWriter::MoveTo(int row, int column) {
  out_ += CursorMove(state_, Traits(), {row, column});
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
