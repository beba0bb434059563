#include "flow/digit_field.h"

#include <optional>

#include "console/number_text.h"

namespace quillmere {

namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kDigitZero = 48;
constexpr int kDigitNine = 57;

const Single kOneTick = Single::FromFloat(1);
constexpr int kExtendedKeyTone = 250;  // a key without a character
constexpr int kRefusedKeyTone = 400;   // any other key the field does not take

bool IsCode(const StoredString& key, int code) {
  return Compare(key, OneByteString(key.Store(), code)) == 0;
}

// The value of the digits; nullopt when it is too large for a Single.
std::optional<Single> ValueOf(const StoredString& digits) {
  return CheckedDigitsToSingle(digits.View());
}

}  // namespace

Single DigitField(TextScreen& screen, Keyboard& keyboard, StringStore& store) {
  // Positions are Singles, as every value of the program is.
  const Single origin_row = FromWholeNumber(screen.CursorRow());
  const Single origin_column = FromWholeNumber(screen.CursorColumn());
  // Digits beyond the right edge would wrap onto the next row, and a
  // Backspace there would ask for a column off the screen.
  const int room = screen.Width() - screen.CursorColumn() + 1;
  StoredString buffer(store);

  // Every write sets the position and ends the line, so between keys the
  // cursor rests at column 1 of the row below the field.
  auto write_at = [&](Single column, std::string_view text) {
    screen.SetPosition(ToWholeNumber(origin_row), ToWholeNumber(column));
    screen.PrintItem(text, Ending::kEndLine);
  };
  auto echo = [&] { write_at(origin_column, buffer.View()); };

  for (;;) {
    const StoredString key = keyboard.KeyPoll();
    const int length = Length(key);
    if (length == 2) {
      keyboard.Tone(kExtendedKeyTone, kOneTick);
    } else if (length == 0) {
      keyboard.AwaitInput();  // the poll never waits; this costs nothing while idle
    } else if (IsCode(key, kEnter)) {
      if (const std::optional<Single> value = ValueOf(buffer)) return *value;
      keyboard.Tone(kRefusedKeyTone, kOneTick);  // too large: let the user correct it
    } else if (IsCode(key, kBackspace) && Length(buffer) == 0) {
      write_at(origin_column, " ");
    } else if (IsCode(key, kBackspace)) {
      write_at(FromWholeNumber(Length(buffer) - 1) + origin_column, " ");
      Assign(buffer, LeftPart(buffer, Length(buffer) - 1));
      echo();
    } else if (Compare(key, OneByteString(store, kDigitZero)) < 0 ||
               Compare(key, OneByteString(store, kDigitNine)) > 0 || Length(buffer) >= room) {
      keyboard.Tone(kRefusedKeyTone, kOneTick);
    } else {
      Assign(buffer, Join(buffer, key));
      echo();
    }
  }
}

}  // namespace quillmere
