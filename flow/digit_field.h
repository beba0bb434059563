// DigitField: the one way the program reads a value: digits typed at the cursor.
#pragma once

#include "console/keyboard_tone.h"
#include "console/single/single.h"
#include "console/string_store.h"
#include "console/text_screen.h"

namespace quillmere {

// Reads digits at the cursor with echo and Backspace until Enter, and returns
// their value (0 for none). Other keys are refused with a tone. The field
// holds no more digits than fit between its origin and the right edge, and
// Enter on digits too large for a Single is refused rather than fatal.
Single DigitField(TextScreen& screen, Keyboard& keyboard, StringStore& store);

}  // namespace quillmere
