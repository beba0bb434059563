// TextScreen: the 25-row grid of cells, its cursor, colours, layout rules and ends.
#pragma once

#include <optional>
#include <string_view>

#include "console/program_end.h"
#include "console/single/failure.h"
#include "console/single/single.h"
#include "host/host.h"

namespace quillmere {

enum class Ending { kStay, kEndLine };

struct ColourState {
  int foreground = 7;  // 0..31; 16 and up blink
  int background = 0;  // 0..15
  int border = 0;      // 0..15
  bool operator==(const ColourState&) const = default;
};

class TextScreen {
 public:
  // Start-up: a fresh 25-row screen in the host's width, cursor mark hidden,
  // white on black, every cell blank, cursor at (1, 1).
  explicit TextScreen(Host& host);

  int Width() const { return width_; }

  // A text, or a number as its number print item (its text and one blank).
  void PrintItem(std::string_view text, Ending ending);
  void PrintItem(Single number, Ending ending);

  void SetPosition(int row, int column, SourcePlace where = SourcePlace::Current());
  void ClearScreen();
  // An omitted colour keeps its value.
  void SetColours(std::optional<int> foreground, std::optional<int> background,
                  std::optional<int> border, SourcePlace where = SourcePlace::Current());

  int CursorRow() const { return cursor_.row; }
  int CursorColumn() const { return cursor_.column; }
  ScreenPosition Cursor() const { return cursor_; }
  Attribute CurrentAttribute() const { return attribute_; }
  ColourState Colours() const { return colours_; }

  // The three ends. Each hands the display back and throws ProgramEnd.
  [[noreturn]] void EndProgram();
  [[noreturn]] void FatalError(int code, CodePlace place);
  [[noreturn]] void FatalError(Failure failure) { FatalError(failure.code, failure.place); }
  [[noreturn]] void EndOnBreak();

 private:
  void WriteCharacter(unsigned char c);
  void WriteText(std::string_view text);  // character by character, no fit rule
  void LineBreak();
  void WriteItem(std::string_view text, Ending ending);
  void Clear();
  void Show();  // the end of each operation: the host shows it, cursor mark and all
  // The common tail of every end: one line break, the display handed back.
  [[noreturn]] void HandBack(ProgramEnd end);

  Host& host_;
  int width_;
  ScreenPosition cursor_;
  ColourState colours_;
  Attribute attribute_;
};

// The message that FatalError shows for `code`, from ErrorMessages.
std::string_view ErrorMessage(int code);

}  // namespace quillmere
