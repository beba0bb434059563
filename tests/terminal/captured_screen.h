// CapturedScreen: tmux's `capture-pane -e` output read back into cells.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::test {

// A colour as a capture gives it: the terminal's own, one of the sixteen
// basic ones (30-37 and 40-47 are 0-7, 90-97 and 100-107 are 8-15), one of
// the 256 indexed ones (38;5;n), or a direct one (38;2;r;g;b, as 0xRRGGBB).
struct CapturedColour {
  enum Kind { kDefault, kBasic, kIndexed, kDirect };
  Kind kind = kDefault;
  int value = 0;
  bool operator==(const CapturedColour&) const = default;
};

// The colour that SGR code `code` sets: 30-37, 39, 40-47, 49, 90-97 or 100-107.
CapturedColour SgrColour(int code);

// The attributes, one bit per SGR code that sets one (1 bold ... 9 crossed
// out, 53 overline as bit 10); bit 31 for any code this reader does not know.
inline constexpr std::uint32_t kBlinkingBit = 1u << 5;
inline constexpr std::uint32_t kUnknownBit = 1u << 31;

struct CapturedCell {
  char character = ' ';  // one byte: a multi-byte character takes a cell per byte
  CapturedColour foreground;
  CapturedColour background;
  CapturedColour underline;  // 58, the underline's own colour
  std::uint32_t attributes = 0;
  bool Blinking() const { return (attributes & kBlinkingBit) != 0; }
  // In the terminal's own colours with no attribute.
  bool Plain() const {
    CapturedCell plain;
    plain.character = character;
    return *this == plain;
  }
  bool operator==(const CapturedCell&) const = default;
};

using CapturedRow = std::vector<CapturedCell>;

// The capture's rows, split at each line end (a last one ends the last row).
// The SGR state runs on from row to row, as tmux writes only its changes;
// `:` and `;` both separate an extended colour's parts. Other sequences are
// skipped, and one the capture stops inside is dropped: nothing is read past
// the end.
std::vector<CapturedRow> ReadCapture(std::string_view capture);

// A row's characters.
std::string RowText(const CapturedRow& row);

// For GoogleTest's messages.
void PrintTo(const CapturedColour& colour, std::ostream* out);
void PrintTo(const CapturedCell& cell, std::ostream* out);

}  // namespace quillmere::test
