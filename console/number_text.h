// NumberText: a Single as the screens show it, and typed digits as a Single.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/single/single.h"

namespace quillmere {

// A sign position (blank or "-") and at most 7 significant digits, in plain
// or exponent form: 2110 gives " 2110", 12,345,678 gives " 1.234568E+07".
std::string SingleToText(Single x);

// The number print item: the number text followed by one blank.
std::string NumberPrintItem(Single x);

// The Single a text of digits stands for; a value too large for a Single
// fails with "Overflow". Blanks are skipped; a sign, one "." and an exponent
// after "E" or "D" are understood; the number ends at any other character.
Single DigitsToSingle(std::string_view text);

// As DigitsToSingle, but nullopt where that would overflow.
std::optional<Single> CheckedDigitsToSingle(std::string_view text);

}  // namespace quillmere
