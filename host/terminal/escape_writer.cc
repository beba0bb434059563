// EscapeWriter: grid changes into ECMA-48 sequences, with cursor and colour tracking.
#include "host/terminal/escape_writer.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace quillmere {
namespace {

// The text palette orders its first eight colours black, blue, green, cyan,
// red, magenta, brown, white; the terminal's SGR colours run black, red,
// green, yellow, blue, magenta, cyan, white.
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Number(int n) { return std::to_string(n); }

// CSI, a number, and the final byte; built by appending, which GCC 12 reads
// without a false -Wrestrict alarm.
std::string Sequence(int n, char final) {
  std::string s = "\x1b[";
  s += Number(n);
  s += final;
  return s;
}

std::string ForegroundCode(int foreground) {
  return Number((foreground < 8 ? 30 : 90) + kTerminalColour[foreground & 7]);
}
std::string BackgroundCode(int background) { return Number(40 + kTerminalColour[background]); }

// Codes outside the printable ASCII range are never written by the program;
// they show as one column each so the cursor tracking stays right.
char Glyph(unsigned char character) {
  if (character >= 32 && character <= 126) return static_cast<char>(character);
  return character == 0 || character == 255 ? ' ' : '?';
}

constexpr int kBlankRunForErase = 4;  // from here on an erase is shorter than the blanks

}  // namespace

EscapeWriter::EscapeWriter(int width)
    : width_(width), cells_(static_cast<std::size_t>(kRows * width)) {
  assert(width == 40 || width == 80);
}

bool EscapeWriter::Fits() const { return columns_ >= width_ && rows_ >= kTextWindowRows; }

void EscapeWriter::Start(int rows, int columns) {
  out_ += "\x1b[?7l";
  Resize(rows, columns);
}

void EscapeWriter::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  Redraw();
}

void EscapeWriter::Redraw() {
  cursor_.reset();  // a resize may have moved it anywhere
  out_ += cursor_mark_visible_ ? "\x1b[?25h" : "\x1b[?25l";
  ResetAttribute();
  Csi("2J");
  Draw();
}

void EscapeWriter::Draw() {
  if (!Fits()) {
    Csi("r");
    region_set_ = false;
    cursor_ = ScreenPosition{1, 1};
    const std::string notice = Notice();
    MoveTo(std::max(1, (rows_ + 1) / 2),
           std::max(1, (columns_ - static_cast<int>(notice.size())) / 2 + 1));
    out_ += notice;
    cursor_.reset();
    return;
  }
  // Rows 1 to 24 scroll; row 25 (and whatever lies below) stays.
  Csi("1;24r");
  region_set_ = true;
  cursor_ = ScreenPosition{1, 1};
  for (int row = 1; row <= VisibleRows(); ++row) DrawRow(row);
}

void EscapeWriter::DrawRow(int row) {
  for (int column = 1; column <= width_; ++column) {
    const Cell cell = cells_[Index({row, column})];
    if (Glyph(cell.character) == ' ') {
      // Blanks up to the end of the row: one erase in their colours.
      int end = column;
      while (end < width_ && cells_[Index({row, end + 1})] == cell) ++end;
      if (end == width_ && end - column + 1 >= kBlankRunForErase) {
        MoveTo(row, column);
        SetAttribute(cell.attribute);
        Csi(Number(end - column + 1) + "X");
        return;
      }
    }
    MoveTo(row, column);
    SetAttribute(cell.attribute);
    WriteGlyph(cell.character);
  }
}

void EscapeWriter::PutCell(ScreenPosition at, Cell cell) {
  assert(at.row >= 1 && at.row <= kRows && at.column >= 1 && at.column <= width_);
  Cell& slot = cells_[Index(at)];
  if (slot == cell) return;  // the terminal shows it already
  slot = cell;
  if (!Fits() || at.row > VisibleRows()) return;
  MoveTo(at.row, at.column);
  SetAttribute(cell.attribute);
  WriteGlyph(cell.character);
}

void EscapeWriter::ScrollTextWindow(Attribute blank) {
  std::copy(cells_.begin() + width_, cells_.begin() + kTextWindowRows * width_, cells_.begin());
  std::fill(cells_.begin() + (kTextWindowRows - 1) * width_,
            cells_.begin() + kTextWindowRows * width_, Cell{' ', blank});
  if (!Fits()) return;
  // An index at the bottom of the scrolling region; the new line is erased
  // in the current background.
  SetAttribute(blank);
  if (!cursor_ || cursor_->row != kTextWindowRows) MoveTo(kTextWindowRows, 1);
  out_ +=
      "\x1b"
      "D";
  if (columns_ > width_) {
    // Beyond the screen the terminal keeps its own colours.
    MoveTo(kTextWindowRows, width_ + 1);
    ResetAttribute();
    Csi("K");
  }
}

void EscapeWriter::ClearAll(Attribute blank) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', blank});
  if (!Fits()) return;
  SetAttribute(blank);
  if (columns_ == width_ && rows_ <= kRows) {
    Csi("2J");
    return;
  }
  for (int row = 1; row <= VisibleRows(); ++row) {
    MoveTo(row, 1);
    Csi(Number(width_) + "X");
  }
}

void EscapeWriter::ShowCursorMark(bool visible) {
  if (visible == cursor_mark_visible_) return;
  cursor_mark_visible_ = visible;
  out_ += visible ? "\x1b[?25h" : "\x1b[?25l";
}

void EscapeWriter::Bell() { out_ += '\a'; }

void EscapeWriter::Finish(ScreenPosition cursor_mark) {
  ResetAttribute();
  Csi("r");  // whole-screen scrolling again; this homes the cursor
  region_set_ = false;
  cursor_ = ScreenPosition{1, 1};
  out_ += "\x1b[?7h";
  if (!Fits()) {
    Csi("2J");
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

std::string EscapeWriter::Notice() const {
  std::string notice =
      "Terminal too small: needs " + Number(width_) + " x " + Number(kTextWindowRows);
  if (columns_ > 0 && static_cast<int>(notice.size()) > columns_) notice.resize(columns_);
  return notice;
}

void EscapeWriter::MoveTo(int row, int column) {
  const ScreenPosition target{row, column};
  if (cursor_ == target) return;
  std::string best = "\x1b[";
  if (row != 1 || column != 1) best += Number(row);
  if (column != 1) {
    best += ';';
    best += Number(column);
  }
  best += "H";
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursor_ && cursor_->row == row) {
    const int distance = column - cursor_->column;
    if (column == 1) consider("\r");
    if (distance == -1) consider("\b");
    consider(Sequence(column, 'G'));
    if (distance > 0) consider(distance == 1 ? "\x1b[C" : Sequence(distance, 'C'));
    if (distance < 0) consider(Sequence(-distance, 'D'));
  } else if (cursor_ && cursor_->column == column &&
             (!region_set_ || (row <= kTextWindowRows) == (cursor_->row <= kTextWindowRows))) {
    // Up and down stop at the scrolling region's margins, so they are used
    // only on one side of its bottom line. (A line feed instead could scroll.)
    const int distance = row - cursor_->row;
    if (distance > 0) consider(distance == 1 ? "\x1b[B" : Sequence(distance, 'B'));
    if (distance < 0) consider(distance == -1 ? "\x1b[A" : Sequence(-distance, 'A'));
  }
  out_ += best;
  cursor_ = target;
}

void EscapeWriter::SetAttribute(Attribute attribute) {
  if (colours_ == attribute) return;
  std::string parameters;
  auto add = [&parameters](const std::string& code) {
    if (!parameters.empty()) parameters += ';';
    parameters += code;
  };
  if (!colours_) {
    add("0");
    if (attribute.Blinking()) add("5");
    add(ForegroundCode(attribute.Foreground()));
    add(BackgroundCode(attribute.Background()));
  } else {
    if (colours_->Blinking() != attribute.Blinking()) add(attribute.Blinking() ? "5" : "25");
    if (colours_->Foreground() != attribute.Foreground()) {
      add(ForegroundCode(attribute.Foreground()));
    }
    if (colours_->Background() != attribute.Background()) {
      add(BackgroundCode(attribute.Background()));
    }
  }
  Csi(parameters + "m");
  colours_ = attribute;
}

void EscapeWriter::ResetAttribute() {
  Csi("0m");
  colours_.reset();
}

void EscapeWriter::WriteGlyph(unsigned char character) {
  assert(cursor_.has_value());
  out_ += Glyph(character);
  // With wrapping off the cursor stays on the last column, but terminals
  // differ there: position it afresh.
  if (cursor_->column >= columns_) {
    cursor_.reset();
  } else {
    ++cursor_->column;
  }
}

void EscapeWriter::Csi(std::string_view parameters) {
  out_ += "\x1b[";
  out_ += parameters;
}

}  // namespace quillmere
