/*
 * Lays text out on the host's grid of cells, keeping the print position and colours here, and
 * turns the program's ends into a thrown ProgramEnd. Items pass through the fit rule, then go cell
 * by cell to the host, with line breaks scrolling the window when needed. The private writing
 * steps do not flush; the operations that use them finish with Show. attribute_ is derived from
 * colours_, so the two must change together.
 */
#include "console/text_screen.h"

#include <cassert>
#include <cstdio>
#include <string>

#include "console/number_text.h"

namespace quillmere {
namespace {

// Only three background bits are kept, so 9 looks like 1. Foreground 20 on background 1 gives 0x04
// | 0x10 | 0x80 = 0x94.
Attribute AttributeOf(const ColourState& colours) {
  // Foreground 16..31 is the same colour, blinking.
  const int blink = colours.foreground >= 16 ? 0x80 : 0;
  return Attribute{static_cast<std::uint8_t>((colours.foreground & 0x0F) |
                                             ((colours.background & 0x07) << 4) | blink)};
}

// "AAAA:PPPP", upper-case hexadecimal.
std::string AddressText(CodePlace place) {
  // Four digits, a colon, four digits and the terminating null fill the 10 bytes exactly; snprintf
  // cuts off anything longer.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(place.area),
                static_cast<unsigned>(place.offset));
  return text;
}

}  // namespace

std::string_view ErrorMessage(int code) {
  switch (code) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kDivisionByZero: return "Division by zero";
    case kOutOfStringSpace: return "Out of string space";
  }
  assert(false && "only the four codes above are ever raised");
  return "Unknown error";
}

TextScreen::TextScreen(Host& host) : host_(host), width_(host.Width()) {
  assert(width_ == 40 || width_ == 80);
  host_.ShowCursorMark(false);
  colours_ = ColourState{};
  // Must precede Clear, which fills the screen with attribute_.
  attribute_ = AttributeOf(colours_);
  Clear();
  host_.SetBorder(colours_.border);
  Show();
}

void TextScreen::Show() {
  // However the program ends, even between two operations, the display's
  // cursor is handed back where the print position stands.
  host_.PlaceCursorMark(cursor_);
  host_.Flush();
}

void TextScreen::WriteCharacter(unsigned char c) {
  host_.PutCell(cursor_, Cell{c, attribute_});
  // The break comes as soon as the last column is filled, so the cursor never rests beyond width_.
  // A text that exactly fills the line and then ends it therefore leaves a blank row.
  if (++cursor_.column > width_) LineBreak();
}

void TextScreen::WriteText(std::string_view text) {
  for (char c : text) WriteCharacter(static_cast<unsigned char>(c));
}

void TextScreen::LineBreak() {
  cursor_.column = 1;
  if (cursor_.row < kTextWindowRows) {
    ++cursor_.row;
  } else {
    // Also from row 25: the cursor comes back into the window, row 25 stays.
    host_.ScrollTextWindow(attribute_);
    cursor_.row = kTextWindowRows;
  }
}

void TextScreen::WriteItem(std::string_view text, Ending ending) {
  // An item of 256 or more characters never fits; with W at most 80 it is
  // longer than any rest of a line, so the one comparison covers it.
  const std::size_t columns_left = static_cast<std::size_t>(width_ - cursor_.column + 1);
  // At column 75 of 80 there are 6 columns left: 6 characters stay, 7 move to the next line. At
  // column 1 a break would gain nothing, so longer text simply wraps.
  if (text.size() > columns_left && cursor_.column != 1) LineBreak();
  WriteText(text);
  if (ending == Ending::kEndLine) LineBreak();
}

void TextScreen::PrintItem(std::string_view text, Ending ending) {
  WriteItem(text, ending);
  Show();
}

void TextScreen::PrintItem(Single number, Ending ending) {
  // The trailing blank counts towards the fit: 2110 needs 6 columns, so it moves down when only 5
  // are left.
  WriteItem(NumberPrintItem(number), ending);
  Show();
}

void TextScreen::SetPosition(int row, int column, SourcePlace where) {
  if (row < 1 || row > kRows || column < 1 || column > width_) {
    FatalError(kIllegalFunctionCall, CodePlace::Of(where));
  }
  cursor_ = ScreenPosition{row, column};
  Show();
}

void TextScreen::Clear() {
  host_.ClearAll(attribute_);
  cursor_ = ScreenPosition{1, 1};
}

void TextScreen::ClearScreen() {
  Clear();
  Show();
}

void TextScreen::SetColours(std::optional<int> foreground, std::optional<int> background,
                            std::optional<int> border, SourcePlace where) {
  // The three values are checked together before any is stored, so a refused call prints its error
  // in the old colours. Cells already written keep their attribute.
  const ColourState next{foreground.value_or(colours_.foreground),
                         background.value_or(colours_.background),
                         border.value_or(colours_.border)};
  if (next.foreground < 0 || next.foreground > 31 || next.background < 0 || next.background > 15 ||
      next.border < 0 || next.border > 15) {
    FatalError(kIllegalFunctionCall, CodePlace::Of(where));
  }
  colours_ = next;
  attribute_ = AttributeOf(colours_);
  host_.SetBorder(colours_.border);
  Show();
}

// The tone and cursor mark are settled before Show flushes them, and the throw comes last because
// nothing after it would run.
void TextScreen::HandBack(ProgramEnd end) {
  LineBreak();
  host_.StopTone();
  host_.ShowCursorMark(true);
  Show();
  throw end;
}

void TextScreen::EndProgram() { HandBack(ProgramEnd{.kind = ProgramEnd::kNormal}); }

// The message skips the fit rule and may wrap: "Illegal function call" with its address takes 42
// characters, two more than a 40-column row. The break here and the one in HandBack leave a blank
// row below it.
void TextScreen::FatalError(int code, CodePlace place) {
  LineBreak();
  WriteText(ErrorMessage(code));
  WriteText(" at address ");
  WriteText(AddressText(place));
  LineBreak();
  HandBack(ProgramEnd{.kind = ProgramEnd::kFatal, .error_code = code});
}

void TextScreen::EndOnBreak() {
  LineBreak();
  WriteText("*Break*");
  HandBack(ProgramEnd{.kind = ProgramEnd::kBreak});
}

}  // namespace quillmere
