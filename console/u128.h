// U128: the one unsigned 128-bit integer, for exact values wider than 64 bits.
#pragma once

namespace quillmere {

// `__extension__` keeps -Wpedantic quiet about a type the standard lacks.
__extension__ typedef unsigned __int128 U128;

}  // namespace quillmere
