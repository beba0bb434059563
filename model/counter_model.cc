#include "model/counter_model.h"

#include <cassert>
#include <cstdint>

#include "model/tape_tables.h"
#include "model/winding.h"

namespace quillmere {

namespace {

constexpr Single kZero = Single::FromFloat(0);
constexpr Single kOne = Single::FromFloat(1);
constexpr Single kFive = Single::FromFloat(5);
constexpr Single kTen = Single::FromFloat(10);
constexpr Single kHalf = Single::FromFloat(0.5f);

// Where the product of a reading and the scale factor would overflow, the
// block loop's limit is one that its counter never reaches, as this one.
constexpr Single kLargest = Single::FromFloat(0x1.fffffep126f);

// The model's time, before the rounding to whole minutes.
Single Quotient(Speed s, Single length) { return length / LengthPerMinute[Index(s)]; }

// Whole minutes, to the nearest.
Single Rounded(Single quotient) { return WholePart(quotient + kHalf); }

}  // namespace

Single DefaultHourCounter(TapeType t, Speed s) { return HourMarkTable[Index(t)][Index(s)]; }

Calibration Calibrate(TapeType t, Speed s, Single entered) {
  const Single table = DefaultHourCounter(t, s);
  if (entered.IsZero()) return {.scale_factor = kOne, .hour_counter = table};
  return {.scale_factor = table / entered, .hour_counter = entered};
}

Single ConvertCounter(TapeType t, Speed s, Single c, Calibration calibration) {
  return Rounded(ModelTime(t, s, c, calibration));
}

Single ModelTime(TapeType t, Speed s, Single c, Calibration calibration) {
  return Quotient(s, WoundLength(t, c, calibration));
}

Single RoundedMinutes(Single time) { return Rounded(time); }

Single WoundLength(TapeType t, Single c, Calibration calibration) {
  assert(Index(t) < StartRadius.size());
  // A product too large for a Single is a limit that no block counter reaches.
  const std::optional<Single> n = CheckedMultiply(c, calibration.scale_factor);
  const std::int64_t passes = n ? BlockPasses(*n) : kUntilSettled;
  const Winding wound = WindBlocks(t, passes);
  // The passes run on the plain binary32 operations: every operand is 0 or
  // more and every result at least as large as its operands (the radius never
  // falls below 1.25, so none is tiny), so nothing in any pass exceeds the
  // final length or radius. Those never leave the range, whatever the limit:
  // the radius stops at 2^17 and the length at 2^49, each once its step is
  // less than half a unit in its last place.
  assert(IsInRange(wound.length) && IsInRange(wound.radius));
  return wound.length;
}

CounterConverter::CounterConverter(TapeType t, Speed s, Calibration calibration)
    : type_(t), speed_(s), calibration_(calibration), lengths_(LengthsPassByPass(t)) {}

Single CounterConverter::operator()(Single c) const {
  const std::optional<Single> n = CheckedMultiply(c, calibration_.scale_factor);
  const std::int64_t passes = n ? BlockPasses(*n) : kUntilSettled;
  if (passes < static_cast<std::int64_t>(lengths_.size())) {
    return Rounded(Quotient(speed_, lengths_[static_cast<std::size_t>(passes)]));
  }
  return ConvertCounter(type_, speed_, c, calibration_);
}

Single ConvertCounterByBlocks(TapeType t, Speed s, Single c, Calibration calibration) {
  assert(Index(t) < StartRadius.size());
  const Single n = CheckedMultiply(c, calibration.scale_factor).value_or(kLargest);
  Single r = StartRadius[Index(t)];
  Single l = kZero;
  Single j = kOne;
  while (j <= n) {
    const Single x = ((Thickness * kFive) + r) * kWindingFactor;
    const Single next_l = (x * kTen) + l;
    const Single next_r = (Thickness * kTen) + r;
    // From 2^28 on J + 10 rounds back to J, and J <= n holds for ever. Once a
    // pass changes nothing, every later pass would repeat it: stop there.
    if (next_l == l && next_r == r) break;
    l = next_l;
    r = next_r;
    j = j + kTen;
  }
  return Rounded(Quotient(s, l));
}

std::string_view TapeTypeLabel(TapeType t) { return TapeTypeLabels[Index(t)]; }

std::string_view SpeedLabel(Speed s) { return SpeedLabels[Index(s)]; }

}  // namespace quillmere
