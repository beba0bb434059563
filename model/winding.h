// The model's block loop run many passes at a time, with the results of one pass at a time.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "console/single/single.h"
#include "model/tape_tables.h"

namespace quillmere {

// What the block loop carries from one pass to the next, apart from its
// counter: the radius R and the length wound L.
struct Winding {
  Single radius;
  Single length;
  bool operator==(const Winding&) const = default;
};

// A pass count for limits the block counter never passes: the loop then runs
// until a pass changes nothing.
inline constexpr std::int64_t kUntilSettled = std::numeric_limits<std::int64_t>::max();

// The passes the block loop makes for limit `n` (J = 1, 11, 21, ... while
// J <= n): 0 below 1, kUntilSettled from 2^28 on.
std::int64_t BlockPasses(Single n);

// The winding after `passes` passes of the block loop for tape type t (T-60
// or T-120), from R = StartRadius and L = 0; fewer passes when one changes nothing,
// since every later pass would repeat it. Exactly what the passes give one
// by one, and fast for any count (well under 0.1 ms).
Winding WindBlocks(TapeType t, std::int64_t passes);

// The same from `from`, a winding that the loop reaches.
Winding WindBlocks(Winding from, std::int64_t passes);

// The length L after 0, 1, 2, ... passes for tape type t, as long as
// WindBlocks makes the passes one by one (some 18,000 of them), made by that
// same loop: element k is WindBlocks(t, k).length.
std::vector<Single> LengthsPassByPass(TapeType t);

}  // namespace quillmere
