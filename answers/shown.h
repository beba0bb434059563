// Shown: a value as the command line's messages quote it.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Enough to recognise, never a flood, and no control byte that a terminal
// would act on. Bytes from 0x80 up are shown too: taken one by one they may
// be C1 controls (0x9b is CSI to an 8-bit terminal), and a value worth
// answering is plain digits anyway. "" for the empty value.
std::string Shown(std::string_view value);

}  // namespace quillmere
