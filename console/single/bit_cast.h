// BitCast: std::bit_cast, where the standard library has it.
#pragma once

#include <bit>

namespace quillmere {

// The WebAssembly toolchain's library predates std::bit_cast; the builtin
// behind it is there all the same.
template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
#if defined(__EMSCRIPTEN__)
  return __builtin_bit_cast(To, from);
#else
  return std::bit_cast<To>(from);
#endif
}

}  // namespace quillmere
