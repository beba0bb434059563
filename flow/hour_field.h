// HourFieldRoom: how many digits the third prompt's one-hour field holds.
#pragma once

#include <cstddef>

namespace quillmere {

// At 80 columns: the field starts right behind its prompt, which shows the
// table value for tape type t and speed s as a number. The command line's -H
// and the page's fit to known points take as many digits.
std::size_t HourFieldRoom(int t, int s);

}  // namespace quillmere
