#include "model/counter_model.h"

#include <cassert>

#include "model/tape_tables.h"

namespace quillmere {

namespace {

constexpr Single kZero = Single::FromFloat(0);
constexpr Single kOne = Single::FromFloat(1);
constexpr Single kFive = Single::FromFloat(5);
constexpr Single kTen = Single::FromFloat(10);
constexpr Single kHalf = Single::FromFloat(0.5f);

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

  Single r = StartRadius[t - 1];
  Single l = kZero;
  // A product too large for a Single is a limit that no block counter reaches.
  const std::optional<Single> n = CheckedMultiply(c, calibration.scale_factor);

  // Sum the tape wound in blocks of 10 counter steps, each at the radius in
  // the middle of its block. Every operation is rounded in the order written.
  for (Single j = kOne; !n || j <= *n;) {
    const Single x = ((Thickness * kFive) + r) * kWindingFactor;
    const Single next_l = (x * kTen) + l;
    const Single next_r = (Thickness * kTen) + r;
    const Single next_j = j + kTen;
    // From 2^28 on, j + 10 rounds back to j, so a limit that high is never
    // passed. Once a pass changes nothing, every later pass would repeat it:
    // stop there. Below 2^28 j always grows, so no such pass occurs.
    if (next_j == j && next_r == r && next_l == l) break;
    l = next_l;
    r = next_r;
    j = next_j;
  }
  return WholePart((l / LengthPerMinute[s - 1]) + kHalf);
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
