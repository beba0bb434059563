// EscapeWriter: what the terminal shows, and the fewest bytes that change it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace quillmere {

// Keeps the 25 x W grid and what it knows of the terminal (its size, its
// cursor, its colours) and turns each change of the grid into the bytes that
// make the terminal show it. Pure: the bytes wait in Pending() for the caller.
//
// The screen is drawn from the terminal's top-left corner. It needs at least
// W columns and 24 rows; a terminal of 24 rows shows rows 1 to 24 and not row
// 25. A smaller terminal shows a centred notice of the size needed instead,
// and the grid is drawn again once the terminal is large enough.
//
// Assumed of the terminal (xterm, the Linux console and tmux all have it):
// erasing and scrolling fill with the current background colour, and a
// scrolling region scrolls on an index at its bottom line.
class EscapeWriter {
 public:
  explicit EscapeWriter(int width);

  int Width() const { return width_; }
  bool Fits() const;
  Cell At(ScreenPosition at) const { return cells_[Index(at)]; }

  // Takes over a terminal of `rows` x `columns`: cursor mark hidden, automatic
  // wrapping off (so the last column never wraps or scrolls), and the grid,
  // all blanks in white on black, drawn in place of what the terminal showed.
  void Start(int rows, int columns);
  // The terminal's new size: everything drawn anew (or the notice).
  void Resize(int rows, int columns);
  // Draws everything again for the same size, after someone else drew on it.
  void Redraw();

  void PutCell(ScreenPosition at, Cell cell);
  void ScrollTextWindow(Attribute blank);  // rows 1-24 up one; row 25 stays
  void ClearAll(Attribute blank);
  void ShowCursorMark(bool visible);
  void Bell();
  // Hands the terminal back: default colours, whole-screen scrolling, wrapping
  // on, the cursor mark at `cursor_mark` and visible. The content stays.
  void Finish(ScreenPosition cursor_mark);

  const std::string& Pending() const { return out_; }
  void ClearPending() { out_.clear(); }

  // What a too-small terminal shows, centred.
  std::string Notice() const;

 private:
  int Index(ScreenPosition at) const { return (at.row - 1) * width_ + (at.column - 1); }
  int VisibleRows() const { return rows_ < kRows ? rows_ : kRows; }
  void Draw();
  void DrawRow(int row);
  void MoveTo(int row, int column);
  void SetAttribute(Attribute attribute);
  void ResetAttribute();
  void WriteGlyph(unsigned char character);
  void Csi(std::string_view parameters);

  int width_;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<Cell> cells_;
  std::optional<ScreenPosition> cursor_;  // the terminal's cursor, when known
  std::optional<Attribute> colours_;      // the terminal's colours; none after SGR 0
  bool cursor_mark_visible_ = false;
  bool region_set_ = false;  // rows 1-24 scroll, rather than the whole terminal
  std::string out_;
};

}  // namespace quillmere
