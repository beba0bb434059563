// RowPlan: the cheapest steps found column by column, for each colour the
// terminal may be left in, then traced back from the row's end.
#include "host/terminal/row_plan.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>

namespace quillmere {
namespace {

bool IsBlank(Cell cell) { return Glyph(cell.character) == ' '; }

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }  // 1 to 999: rows, columns, counts

// Forward along the row: CHA or CUF, as CursorMove chooses.
int MoveCost(int from, int to) {
  const int distance = to - from;
  return std::min(3 + Digits(to), distance == 1 ? 3 : 3 + Digits(distance));
}

int EraseCost(int count) { return count == 1 ? 3 : 3 + Digits(count); }  // CSI n X

// Where the row differs from what is shown, and where its runs end. Indexed
// by column; 0 and W + 1 stand for before and after the row.
struct RowScan {
  int width = 0;
  int first = 0;                    // the first differing column; 0: none
  int last = 0;                     // the last
  std::vector<bool> differs;        // [1..W]
  std::vector<int> next_differing;  // [0..W]: the first differing column after c (W + 1 if none)
  std::vector<int> last_differing;  // [0..W]: the last differing column up to c (0 if none)
  std::vector<int> equal_run_end;   // [1..W]: where the run of cells equal to the one at c ends
};

RowScan ScanRow(std::span<const Cell> want, std::span<const std::optional<Cell>> shown) {
  const int w = static_cast<int>(want.size());
  const std::size_t size = want.size() + 2;
  RowScan scan{.width = w,
               .differs = std::vector<bool>(size),
               .next_differing = std::vector<int>(size),
               .last_differing = std::vector<int>(size),
               .equal_run_end = std::vector<int>(size)};
  const auto wanted = [&](int column) { return want[static_cast<std::size_t>(column - 1)]; };
  for (int column = 1; column <= w; ++column) {
    const std::optional<Cell>& now = shown[static_cast<std::size_t>(column - 1)];
    scan.differs[column] = !now || *now != wanted(column);
    if (scan.differs[column]) {
      if (scan.first == 0) scan.first = column;
      scan.last = column;
    }
  }
  scan.next_differing[w] = w + 1;
  for (int column = w - 1; column >= 0; --column) {
    scan.next_differing[column] =
        scan.differs[column + 1] ? column + 1 : scan.next_differing[column + 1];
  }
  for (int column = 1; column <= w; ++column) {
    scan.last_differing[column] = scan.differs[column] ? column : scan.last_differing[column - 1];
  }
  for (int column = w; column >= 1; --column) {
    scan.equal_run_end[column] = column < w && wanted(column + 1) == wanted(column)
                                     ? scan.equal_run_end[column + 1]
                                     : column;
  }
  return scan;
}

// The colours the terminal may be in along the row: as it is now (slot 0),
// then each attribute of the row up to its last change, a handful at most;
// and the bytes of the SGR from each slot to each other.
class ColourSlots {
 public:
  ColourSlots(std::span<const Cell> want, int last, const TerminalState& state)
      : colours_{state.colours}, slot_at_(static_cast<std::size_t>(last) + 1) {
    for (int column = 1; column <= last; ++column) {
      slot_at_[column] = SlotOf(want[static_cast<std::size_t>(column - 1)].attribute);
    }
    const std::size_t slots = colours_.size();
    sgr_.resize(slots * slots);
    for (std::size_t from = 0; from < slots; ++from) {
      TerminalState s;
      s.colours = colours_[from];
      s.colours_reset = from == 0 && state.colours_reset;
      for (std::size_t to = 1; to < slots; ++to) {
        sgr_[from * slots + to] = static_cast<int>(ColourChange(s, *colours_[to]).size());
      }
    }
  }

  int Count() const { return static_cast<int>(colours_.size()); }
  int Of(int column) const { return slot_at_[static_cast<std::size_t>(column)]; }  // 1..last
  int Cost(int from, int to) const {
    return sgr_[static_cast<std::size_t>(from) * colours_.size() + static_cast<std::size_t>(to)];
  }

 private:
  int SlotOf(Attribute attribute) {
    for (std::size_t i = 1; i < colours_.size(); ++i) {
      if (colours_[i] == attribute) return static_cast<int>(i);
    }
    colours_.push_back(attribute);
    return Count() - 1;
  }

  std::vector<std::optional<Attribute>> colours_;
  std::vector<int> slot_at_;
  std::vector<int> sgr_;
};

// The cheapest way found so far to have the row right up to a column, with
// the terminal in a colour slot: the last step, and the node it came from.
struct Node {
  enum Kind { kNone, kEnter, kWrite, kSkip, kErase, kEraseLine } kind = kNone;
  int cost = std::numeric_limits<int>::max();
  int from_column = 0;
  int from_colour = 0;
  int count = 0;  // kEnter: the column entered at; kErase: the cells erased
};

class Search {
 public:
  Search(const RowScan& scan, const ColourSlots& slots, std::span<const Cell> want,
         const TerminalTraits& terminal)
      : scan_(scan),
        slots_(slots),
        want_(want),
        terminal_(terminal),
        nodes_(static_cast<std::size_t>(scan.width + 2) * static_cast<std::size_t>(slots.Count())) {
  }

  void Enter(int column, int cost) {
    Relax(At(column, 0), Node{.kind = Node::kEnter, .cost = cost, .count = column});
  }
  // Forward along the row, from every node reached.
  void Run() {
    for (int column = 1; column <= scan_.last; ++column) {
      for (int slot = 0; slot < slots_.Count(); ++slot) {
        if (At(column, slot).kind != Node::kNone) Extend(column, slot);
      }
    }
  }
  std::vector<RowStep> Steps() const;

 private:
  std::size_t Index(int column, int slot) const {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(slots_.Count()) +
           static_cast<std::size_t>(slot);
  }
  const Node& At(int column, int slot) const { return nodes_[Index(column, slot)]; }
  Node& At(int column, int slot) { return nodes_[Index(column, slot)]; }
  static void Relax(Node& target, Node candidate) {
    if (candidate.cost < target.cost) target = candidate;
  }
  void Extend(int column, int slot);
  void ExtendByErase(int column, int slot, const Node& from);

  const RowScan& scan_;
  const ColourSlots& slots_;
  std::span<const Cell> want_;
  const TerminalTraits& terminal_;
  std::vector<Node> nodes_;  // (W + 2) columns x the colour slots
  Node end_;                 // the best way to have the whole row right
};

void Search::Extend(int column, int slot) {
  const Node from{.cost = At(column, slot).cost, .from_column = column, .from_colour = slot};
  // Write this cell.
  Node write = from;
  write.kind = Node::kWrite;
  write.cost += slots_.Cost(slot, slots_.Of(column)) + 1;
  Relax(column == scan_.last ? end_ : At(column + 1, slots_.Of(column)), write);
  // Move over right cells to the next that differs.
  if (!scan_.differs[column]) {
    const int next = scan_.next_differing[column];
    Node skip = from;
    skip.kind = Node::kSkip;
    skip.cost += MoveCost(column, next);
    Relax(At(next, slot), skip);
  }
  const Cell cell = want_[static_cast<std::size_t>(column - 1)];
  if (terminal_.caps.back_colour_erase && scan_.differs[column] && IsBlank(cell)) {
    ExtendByErase(column, slot, from);
  }
}

// Erases fill with the colours the terminal is in: the blank's own.
void Search::ExtendByErase(int column, int slot, const Node& from) {
  const int w = scan_.width;
  const int run_end = scan_.equal_run_end[column];
  const int blank_slot = slots_.Of(column);
  const int colour_cost = slots_.Cost(slot, blank_slot);
  // Erase to the end of the line: it must be the terminal's last column.
  if (run_end == w && terminal_.columns == w) {
    Node line = from;
    line.kind = Node::kEraseLine;
    line.cost += colour_cost + 3;
    Relax(end_, line);
  }
  if (!terminal_.caps.erase_characters) return;
  const int erase_last = scan_.last_differing[run_end];
  const int count = erase_last - column + 1;
  const int next = scan_.next_differing[erase_last];
  Node erase = from;
  erase.kind = Node::kErase;
  erase.count = count;
  erase.cost += colour_cost + EraseCost(count);
  if (next > scan_.last) {
    Relax(end_, erase);
  } else {
    erase.cost += MoveCost(column, next);
    Relax(At(next, blank_slot), erase);
  }
}

// Back from the end to the entry, then the steps in order; each but the
// entry acts at the column of the node before it.
std::vector<RowStep> Search::Steps() const {
  std::vector<Node> path = {end_};
  for (Node node = end_; node.kind != Node::kEnter;) {
    node = At(node.from_column, node.from_colour);
    path.push_back(node);
  }
  std::reverse(path.begin(), path.end());
  std::vector<RowStep> steps;
  for (const Node& node : path) {
    const int column = node.from_column;
    switch (node.kind) {
      case Node::kEnter: steps.push_back({.kind = RowStep::kMove, .column = node.count}); break;
      case Node::kWrite:
        if (!steps.empty() && steps.back().kind == RowStep::kWrite) {
          assert(steps.back().column + steps.back().count == column);
          ++steps.back().count;
        } else {
          steps.push_back({.kind = RowStep::kWrite, .column = column});
        }
        break;
      case Node::kSkip:
        steps.push_back({.kind = RowStep::kMove, .column = scan_.next_differing[column]});
        break;
      case Node::kErase: {
        steps.push_back({.kind = RowStep::kErase, .column = column, .count = node.count});
        const int next = scan_.next_differing[column + node.count - 1];
        if (next <= scan_.last) steps.push_back({.kind = RowStep::kMove, .column = next});
        break;
      }
      case Node::kEraseLine:
        steps.push_back({.kind = RowStep::kEraseLine, .column = column});
        break;
      case Node::kNone: break;
    }
  }
  return steps;
}

}  // namespace

std::vector<RowStep> PlanRow(int row, std::span<const Cell> want,
                             std::span<const std::optional<Cell>> shown, const TerminalState& state,
                             const TerminalTraits& terminal) {
  assert(!want.empty() && shown.size() == want.size());
  const RowScan scan = ScanRow(want, shown);
  if (scan.first == 0) return {};
  const ColourSlots slots(want, scan.last, state);
  Search search(scan, slots, want, terminal);
  // Entering the row: at the first differing column, at column 1 (after a
  // line end, say), or where the cursor already stands on this row.
  const auto enter = [&](int column) {
    search.Enter(column, static_cast<int>(CursorMove(state, terminal, {row, column}).size()));
  };
  enter(scan.first);
  if (scan.first > 1) enter(1);
  if (state.cursor && state.column_known && state.cursor->row == row &&
      state.cursor->column < scan.first) {
    enter(state.cursor->column);
  }
  search.Run();
  return search.Steps();
}

}  // namespace quillmere
