// EscapeWriter: what the terminal shows, and the fewest bytes that change it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/cell_grid.h"
#include "host/host.h"
#include "host/terminal/row_plan.h"
#include "host/terminal/terminal_caps.h"
#include "host/terminal/terminal_state.h"

namespace quillmere {

// Keeps the 25 x W grid the screen should show beside what the terminal is
// known to show, and, when the bytes are asked for, sends what tells them
// apart, by the cheapest means the terminal has (each row planned by
// PlanRow). Pure: the bytes wait, as Draw() returns them, for the caller.
//
// The screen is drawn from the terminal's top-left corner. It needs at least
// W columns and 24 rows; a terminal of 24 rows shows rows 1 to 24 and not row
// 25. A smaller terminal shows a centred notice of the size needed instead,
// and the grid is drawn again once the terminal is large enough. Beside and
// below the screen the terminal keeps its own colours.
//
// Every sequence it may send, and what it assumes of the terminal for each:
//   CSI ? 7 l, CSI ? 7 h    automatic wrapping off at start, on at the end.
//                           With it off a character in the last column never
//                           wraps or scrolls; where the cursor then stands
//                           differs between terminals, so after the last
//                           column only its row is taken as known.
//   CSI ? 25 l, CSI ? 25 h  the cursor mark hidden, shown.
//   CSI 1 ; 24 r, CSI r     rows 1 to 24 made the scrolling region when the
//                           terminal has more rows; the whole screen again at
//                           the end. Either homes the cursor.
//   ESC D                   index: at the region's bottom line it scrolls the
//                           region up one row and leaves the rows below.
//   CSI row ; col H         cursor address: needs terminfo's cup, without
//                           which the program refuses the terminal.
//   CSI n G, CSI n C, CSI n D, CSI n A, CSI n B, CR, BS, CR LF
//                           moves within a row or one way down a column; up
//                           and down stop at the region's margins, so they
//                           are used only on one side of its bottom line, and
//                           the line feed never from the region's bottom.
//   CSI ... m               SGR: 0 (the terminal's own colours), 5 and 25
//                           (blinking), 30-37 and 90-97 (foregrounds), 40-47
//                           (backgrounds).
//   CSI 2 J                 erase the whole terminal: in its own colours
//                           before the grid is drawn on a larger terminal,
//                           and as a clear in the current background only
//                           where erases fill with it (bce) and the terminal
//                           is exactly as wide as the screen and no higher.
//   CSI n X                 erase n characters from the cursor, which stays:
//                           only where erases fill with the background (bce)
//                           and the terminal has ECH (ech).
//   CSI K                   erase to the end of the line: with bce, and only
//                           where the row ends at the terminal's last column.
//   LF                      at the end only, below a terminal of 24 rows
//                           whose last row holds the cursor mark, or after
//                           a signal from the last row: it scrolls once so
//                           that the shell goes on below.
//   CAN                     first in a hand-back after a signal or at a stop:
//                           ends a sequence in progress, and else does nothing.
//   BEL                     the tone, where there is no tone generator.
// Without bce every cell that must show a colour is written, blanks too:
// clears, rows scrolled in and erases become characters.
class EscapeWriter {
 public:
  EscapeWriter(int width, TerminalCaps caps);

  int Width() const { return width_; }
  bool Fits() const;
  Cell At(ScreenPosition at) const { return cells_.At(at); }

  // Takes over a terminal of `rows` x `columns`: cursor mark hidden,
  // automatic wrapping off, the grid all blanks in white on black. Nothing
  // more is drawn until the grid holds something else: what the terminal
  // showed stays until the program's first screen covers it.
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
  // on, the cursor mark visible. Where the shell goes on depends on why:
  //   kEnd        the program's own end: at `cursor_mark`, the screen as drawn
  //   kSignalEnd  an ending signal: at column 1 of the row below the mark
  //               (scrolling from the last row), unless the mark stands in
  //               column 1 already; the screen as drawn
  //   kStop       a stop: the screen cleared in the terminal's own colours,
  //               at the top left, so that the shell's rows show no colour
  //               of the program's (it draws every cell again on going on)
  // After a signal or at a stop the bytes begin with CAN, which ends any
  // sequence that a write cut short left open. Changes not yet asked for as
  // bytes are dropped.
  enum class Why { kEnd, kSignalEnd, kStop };
  void Finish(ScreenPosition cursor_mark, Why why = Why::kEnd);
  // The bytes Finish would add now, for a hand-back prepared ahead (a signal
  // handler cannot build them); the writer stays as it is.
  std::string HandBack(ScreenPosition cursor_mark, Why why = Why::kEnd) const;

  // Draws every change of the grid not yet drawn, and returns all the bytes
  // since they were last cleared.
  const std::string& Draw();
  void ClearPending() { out_.clear(); }

 private:
  int Index(ScreenPosition at) const { return (at.row - 1) * width_ + (at.column - 1); }
  TerminalTraits Traits() const { return {caps_, rows_, columns_, region_set_}; }
  int VisibleRows() const { return rows_ < kRows ? rows_ : kRows; }
  bool ExactFit() const { return columns_ == width_ && rows_ <= kRows; }
  void Takeover();
  void DrawChanges();
  std::string ChangesFrom(TerminalState& state, std::vector<std::optional<Cell>>& shown) const;
  // Sends a row's planned steps, and keeps what they leave the terminal showing.
  void PlayRow(int row, const std::vector<RowStep>& steps, TerminalState& state,
               std::vector<std::optional<Cell>>& shown, std::string& out) const;
  void MoveTo(int row, int column);
  void ResetAttribute();
  void Csi(std::string_view parameters);

  int width_;
  TerminalCaps caps_;
  int rows_ = 0;
  int columns_ = 0;
  CellGrid cells_;                          // what the screen should show
  std::vector<std::optional<Cell>> shown_;  // what the terminal shows; none: not known
  std::array<bool, kRows> changed_rows_{};  // rows that may differ from what is shown
  TerminalState state_;
  bool holding_ = false;       // since Start, while the grid holds only the start's blanks
  bool wipe_ = false;          // erase the whole terminal in its own colours before drawing
  bool clear_asked_ = false;   // a ClearAll since the grid was last drawn
  Attribute clear_attribute_;  // and its blank's colours
  bool cursor_mark_visible_ = false;
  bool region_set_ = false;  // rows 1-24 scroll, rather than the whole terminal
  std::string out_;
};

}  // namespace quillmere
