#include "model/counter_model.h"

#include <algorithm>
#include <cassert>

#include "model/tape_tables.h"

namespace quillmere {

namespace {

constexpr Single kZero = Single::FromFloat(0);
constexpr Single kOne = Single::FromFloat(1);
constexpr Single kFive = Single::FromFloat(5);
constexpr Single kTen = Single::FromFloat(10);
constexpr Single kHalf = Single::FromFloat(0.5f);

constexpr Single kLargest = Single::FromFloat(0x1.fffffep126f);
constexpr Single kLastBelow2To28 = Single::FromFloat(0x1.fffffep27f);

// The operations as template arguments: the plain ones, without the range rules.
Single PlainAdd(Single a, Single b) { return UncheckedAdd(a, b); }
Single PlainMultiply(Single a, Single b) { return UncheckedMultiply(a, b); }

struct BlockSum {
  Single length;
  Single radius;
};

// Sums the tape wound in blocks of 10 counter steps, each at the radius in
// the middle of its block, while the block counter j is at most `limit`.
// Every operation is rounded in the order written.
template <Single (*AddOp)(Single, Single), Single (*MultiplyOp)(Single, Single)>
BlockSum SumBlocks(Single r, Single limit) {
  Single l = kZero;
  Single j = kOne;
  auto pass = [&] {
    const Single x = MultiplyOp(AddOp(MultiplyOp(Thickness, kFive), r), kWindingFactor);
    l = AddOp(MultiplyOp(x, kTen), l);
    r = AddOp(MultiplyOp(Thickness, kTen), r);
    j = AddOp(j, kTen);
  };
  // Below 2^28 the counter grows with every pass.
  const Single bound = std::min(limit, kLastBelow2To28);
  while (j <= bound) pass();
  // From 2^28 on, j + 10 rounds back to j, so a limit that high is never
  // passed. Once a pass changes nothing, every later pass would repeat it:
  // stop there. Looking only at every 16th pass ends on the same values,
  // since the passes after the first unchanged one change nothing either.
  while (j <= limit) {
    for (int i = 0; i < 15; ++i) pass();
    const BlockSum before{l, r};
    pass();
    if (l == before.length && r == before.radius) break;
  }
  return {l, r};
}

void AssertIndexes(int t, int s) {
  assert(t >= 1 && t <= kTapeTypes);
  assert(s >= 1 && s <= kSpeeds);
  (void)t;
  (void)s;
}

}  // namespace

Single DefaultHourCounter(int t, int s) {
  AssertIndexes(t, s);
  return HourMarkTable[t - 1][s - 1];
}

Calibration Calibrate(int t, int s, Single entered) {
  const Single table = DefaultHourCounter(t, s);
  if (entered.IsZero()) return {.scale_factor = kOne, .hour_counter = table};
  return {.scale_factor = table / entered, .hour_counter = entered};
}

Single ConvertCounter(int t, int s, Calibration calibration, Single c) {
  AssertIndexes(t, s);
  assert(t <= static_cast<int>(StartRadius.size()));

  // A product too large for a Single is a limit that no block counter reaches.
  const std::optional<Single> n = CheckedMultiply(c, calibration.scale_factor);
  const Single limit = n.value_or(kLargest);

  // The loop runs on the plain operations: every operand is 0 or more and
  // every result at least as large as its operands (the radius never falls
  // below 1.25, so none is tiny), so nothing in any pass exceeds the final
  // length or radius. Those never leave the range, whatever the limit: the
  // block counter stops at 2^28, the radius at 2^17 and the length near 2^49,
  // each once its step is less than half a unit in its last place.
  const BlockSum sum = SumBlocks<PlainAdd, PlainMultiply>(StartRadius[t - 1], limit);
  assert(IsInRange(sum.length) && IsInRange(sum.radius));
  return WholePart((sum.length / LengthPerMinute[s - 1]) + kHalf);
}

std::string_view TapeTypeLabel(int t) {
  assert(t >= 1 && t <= kTapeTypes);
  return TapeTypeLabels[t - 1];
}

std::string_view SpeedLabel(int s) {
  assert(s >= 1 && s <= kSpeeds);
  return SpeedLabels[s - 1];
}

}  // namespace quillmere
