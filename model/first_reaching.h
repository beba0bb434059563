// FirstReaching: the first whole number at which a property that stays true holds.
#pragma once

#include <optional>

namespace quillmere {

// The first n >= 1 for which `reaches(n)` holds, where it never turns false
// again for larger n: doubling from 1 brackets the answer, then halving
// narrows the bracket, so it asks about 2 log2(answer) times. nullopt when
// no power of two up to `limit` reaches (callers give a limit with room).
template <class N, class Reaches>
std::optional<N> FirstReaching(const Reaches& reaches, N limit) {
  N below = 0;  // falls short; 0 stands for "none tried yet"
  N high = 1;   // reaches, once the doubling stops
  while (!reaches(high)) {
    if (high > limit / 2) return std::nullopt;
    below = high;
    high *= 2;
  }
  while (high - below > 1) {
    const N middle = below + (high - below) / 2;
    (reaches(middle) ? high : below) = middle;
  }
  return high;
}

}  // namespace quillmere
