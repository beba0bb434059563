// Opaque: makes the compiler forget what it knows of a value, in benchmarks.
#pragma once

namespace quillmere {

// The installed benchmark library's DoNotOptimize lets GCC 12 keep a small
// value in a register the asm never sees (readings arrived as garbage), so
// the benches hand the value's address to an empty asm instead: the compiler
// must assume it was read and changed.
template <class T>
inline void Opaque(T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

}  // namespace quillmere
