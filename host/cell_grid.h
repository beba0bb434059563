// CellGrid: the 25 x W cells a display shows, and its cursor mark.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "host/host.h"

namespace quillmere {

// Every back end keeps one: the headless and web hosts as their display, the
// escape writer as what the terminal should show.
class CellGrid {
 public:
  explicit CellGrid(int width) : width_(width), cells_(static_cast<std::size_t>(width) * kRows) {
    assert(width == 40 || width == 80);
  }

  int Width() const { return width_; }
  Cell At(ScreenPosition at) const { return cells_[Index(at)]; }
  std::span<const Cell> Row(int row) const {  // row 1..25, W cells
    return std::span<const Cell>(cells_).subspan(Index({row, 1}), static_cast<std::size_t>(width_));
  }
  const std::vector<Cell>& Cells() const { return cells_; }  // row by row, from the top

  // False when the cell already held `cell`.
  bool Put(ScreenPosition at, Cell cell) {
    Cell& slot = cells_[Index(at)];
    if (slot == cell) return false;
    slot = cell;
    return true;
  }
  void ScrollTextWindow(Attribute blank) {  // rows 1-24 up one; row 25 stays
    const auto row_start = cells_.begin() + static_cast<std::ptrdiff_t>(width_);
    const auto window_end = cells_.begin() + static_cast<std::ptrdiff_t>(kTextWindowRows * width_);
    std::copy(row_start, window_end, cells_.begin());
    std::fill(window_end - width_, window_end, Cell{' ', blank});
  }
  void Clear(Attribute blank) { std::fill(cells_.begin(), cells_.end(), Cell{' ', blank}); }

  bool CursorMarkVisible() const { return cursor_mark_visible_; }
  void ShowCursorMark(bool visible) { cursor_mark_visible_ = visible; }
  ScreenPosition CursorMark() const { return cursor_mark_; }
  void PlaceCursorMark(ScreenPosition at) { cursor_mark_ = at; }

 private:
  std::size_t Index(ScreenPosition at) const {
    assert(at.row >= 1 && at.row <= kRows && at.column >= 1 && at.column <= width_);
    return static_cast<std::size_t>((at.row - 1) * width_ + (at.column - 1));
  }

  int width_;
  std::vector<Cell> cells_;
  bool cursor_mark_visible_ = true;
  ScreenPosition cursor_mark_;
};

}  // namespace quillmere
