#include "model/tape.h"

#include <cassert>
#include <cstdint>

#include "model/first_reaching.h"
#include "model/tape_tables.h"
#include "model/winding.h"

namespace quillmere {

std::optional<TapeType> TapeTypeNamed(Single minutes) {
  for (TapeType t : {TapeType::kT60, TapeType::kT120, TapeType::kT180}) {
    if (minutes == FromWholeNumber(60 * static_cast<int>(t))) return t;
  }
  return std::nullopt;
}

bool IsModelled(TapeType type) { return Index(type) < StartRadius.size(); }

std::optional<Speed> SpeedNamed(Single key) {
  for (Speed s : {Speed::kSP, Speed::kEPorLP, Speed::kSLP}) {
    if (key == FromWholeNumber(2 * static_cast<int>(s))) return s;
  }
  return std::nullopt;
}

std::size_t MostHourDigits(TapeType type, Speed speed) {
  // "Default 1st Hour Counter is " (28 columns), the table value as a number
  // (a sign position, its digits and a blank), ", Enter New Value or C/R "
  // (25): the field takes the rest of the 80 columns.
  const Single table = DefaultHourCounter(type, speed);
  const std::size_t digits = table < FromWholeNumber(1000) ? 3 : 4;
  return 80 - 28 - (digits + 2) - 25;
}

int TapeLength(const Tape& tape) {
  return 60 * static_cast<int>(tape.type) * static_cast<int>(tape.speed);
}

Single MinutesBefore(const Tape& tape, Single reading) {
  return ConvertCounter(tape.type, tape.speed, reading, tape.calibration);
}

Single TimeBefore(const Tape& tape, Single reading) {
  return ModelTime(tape.type, tape.speed, reading, tape.calibration);
}

Single MostMinutes(const Tape& tape) {
  return MinutesBefore(tape, Single::FromFloat(0x1.fffffep126f));
}

Resolution ModelResolution(const Tape& tape) {
  // The block that the tape's end falls in is the longest: each block winds
  // a larger radius than the one before.
  const Single length = FromWholeNumber(TapeLength(tape));
  const Single per_minute = LengthPerMinute[Index(tape.speed)];
  auto short_of_length = [&](std::int64_t passes) {
    return WindBlocks(tape.type, passes).length / per_minute < length;
  };
  // More passes never wind less, and every tape reaches its length.
  const std::optional<std::int64_t> found = FirstReaching(
      [&](std::int64_t passes) { return !short_of_length(passes); }, kUntilSettled);
  assert(found.has_value());
  const std::int64_t high = found.value_or(1);
  auto seconds = [&](std::int64_t pass) {
    return (WindBlocks(tape.type, pass).length.ToFloat() -
            WindBlocks(tape.type, pass - 1).length.ToFloat()) /
           per_minute.ToFloat() * 60.0;
  };
  return {.counter_steps = 10.0 / tape.calibration.scale_factor.ToFloat(),
          .first_seconds = seconds(1),
          .last_seconds = seconds(high)};
}

}  // namespace quillmere
