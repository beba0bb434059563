// RowPlan: the cheapest steps that bring one row of the terminal to what the grid holds.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "host/host.h"
#include "host/terminal/terminal_state.h"

namespace quillmere {

// One step on the row, acting where the cursor stands.
struct RowStep {
  enum Kind {
    kMove,       // the cursor to `column`, by the shortest sequence
    kWrite,      // the wanted cells from `column`, `count` of them, each in its colours
    kErase,      // ECH: `count` cells from `column` become the blank there; the cursor stays
    kEraseLine,  // EL: from `column` to the end of the line
  };
  Kind kind = kMove;
  int column = 1;
  int count = 1;
  bool operator==(const RowStep&) const = default;
};

// The steps for row `row` (1..25) that make each column from the first to
// the last that differs show `want`, in the fewest bytes. `want` and
// `shown` hold the row's W cells (W >= 1); a shown cell without a value is
// not known. `state` is what is known of the cursor and colours before the
// first step. No steps when the row shows what is wanted.
//
// Each column is reached by one of: writing the cell (also one that is
// already right, when that is cheaper than moving over it), moving the
// cursor to the next cell that differs, or, where erases fill with the
// background (bce), erasing a run of blanks with ECH (where the terminal has
// it) or to the end of the line (where the row ends at the terminal's last
// column). The row is entered at the first differing column, at column 1, or
// where the cursor already stands on it.
std::vector<RowStep> PlanRow(int row, std::span<const Cell> want,
                             std::span<const std::optional<Cell>> shown, const TerminalState& state,
                             const TerminalTraits& terminal);

}  // namespace quillmere
