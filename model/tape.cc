#include "model/tape.h"

#include <algorithm>
#include <cassert>
#include <cmath>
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

Tape BuiltInTape(TapeType type, Speed speed, Calibration calibration) {
  Tape tape;
  tape.type = type;
  tape.speed = speed;
  tape.calibration = calibration;
  return tape;
}

std::string TapeName(const Tape& tape) {
  if (tape.sp_minutes == 0) return std::string(TapeTypeLabel(tape.type));
  return (tape.pal ? "E-" : "T-") + std::to_string(tape.sp_minutes);
}

Speeds SpeedsOf(const Tape& tape) { return {.start = tape.speed, .changes = tape.changes}; }

Speed LastSpeed(const Tape& tape) {
  return tape.changes.empty() ? tape.speed : tape.changes.back().speed;
}

namespace {

// A curve's answers stop at 2^40 minutes, as its inverse's do.
constexpr double kMostCurveSeconds = 0x1p40 * 60;

int SpMinutes(const Tape& tape) {
  return tape.sp_minutes != 0 ? tape.sp_minutes : 60 * static_cast<int>(tape.type);
}

}  // namespace

int TapeLength(const Tape& tape) {
  const int whole = SpMinutes(tape);
  if (tape.changes.empty()) return whole * static_cast<int>(tape.speed);
  // The tape at SP's minutes that is left, section by section.
  double left = whole, minutes = 0, from = 0;
  Speed speed = tape.speed;
  for (const SpeedChange& change : tape.changes) {
    const auto reading = Single::FromFloat(static_cast<float>(change.reading));
    const double to = SecondsBefore(tape, reading) / 60;
    const double used = (to - from) / static_cast<int>(speed);
    if (used >= left) break;
    left -= used;
    minutes = to;
    from = to;
    speed = change.speed;
  }
  return static_cast<int>(std::floor(minutes + left * static_cast<int>(speed) + 0.5));
}

bool Answers(const Tape& tape, Single reading) {
  if (!tape.curve) return true;
  const double c = reading.ToFloat();
  return c <= CurvePeak(*tape.curve) &&
         CurveSeconds(*tape.curve, c, SpeedsOf(tape)) <= kMostCurveSeconds;
}

Single MinutesBefore(const Tape& tape, Single reading) {
  if (tape.curve) {
    assert(Answers(tape, reading));
    return Single::FromFloat(static_cast<float>(CurveWholeMinutes(SecondsBefore(tape, reading))));
  }
  if (!tape.changes.empty()) {
    return ConvertCounterAcross(tape.type, reading, tape.calibration, SpeedsOf(tape));
  }
  return ConvertCounter(tape.type, tape.speed, reading, tape.calibration);
}

double SecondsBefore(const Tape& tape, Single reading) {
  if (tape.curve) return CurveSeconds(*tape.curve, reading.ToFloat(), SpeedsOf(tape));
  return static_cast<double>(TimeBefore(tape, reading).ToFloat()) * 60.0;
}

Single TimeBefore(const Tape& tape, Single reading) {
  assert(!tape.curve);
  if (!tape.changes.empty()) {
    return ModelTimeAcross(tape.type, reading, tape.calibration, SpeedsOf(tape));
  }
  return ModelTime(tape.type, tape.speed, reading, tape.calibration);
}

Single MostMinutes(const Tape& tape) {
  if (const std::optional<FittedCurve>& curve = tape.curve) {
    const double peak = CurvePeak(*curve);
    if (peak < 0x1p53) {
      // The last whole reading a Single holds at or before the peak.
      auto below = static_cast<float>(std::floor(peak));
      if (below > peak) below = std::nextafter(below, 0.0f);
      const Single last = Single::FromFloat(below);
      if (Answers(tape, last)) return MinutesBefore(tape, last);
    }
    return Single::FromFloat(0x1p40f);
  }
  return MinutesBefore(tape, Single::FromFloat(0x1.fffffep126f));
}

std::int64_t PassesAt(Single c, Calibration calibration) {
  const std::optional<Single> n = CheckedMultiply(c, calibration.scale_factor);
  return n ? BlockPasses(*n) : kUntilSettled;
}

namespace {

Single TimeAfter(Speed s, Winding wound) { return wound.length / LengthPerMinute[Index(s)]; }

}  // namespace

// The time never falls from one pass to the next, and where it stays the
// same it does so for a pass or two only; so the passes just before are made
// one by one from a single jump, and the slow search (a jump per probe) is
// kept for a longer plateau, which the model never shows.
std::int64_t FirstPassesReaching(TapeType t, Speed s, std::int64_t passes) {
  constexpr std::int64_t kWalk = 16;
  // Every limit below 2^28 makes fewer passes than the loop takes to
  // settle (the most, 24,326,963, against some 36 million), and the time
  // still grows between the two (the tests check it for every tape), so the
  // settled time is reached only by limits that never end.
  if (passes == kUntilSettled) {
    assert(TimeAfter(s, WindBlocks(t, 24'326'963)) < TimeAfter(s, WindBlocks(t, kUntilSettled)));
    return kUntilSettled;
  }
  const std::int64_t from = std::max<std::int64_t>(passes - kWalk, 0);
  Winding wound = WindBlocks(t, from);
  Single times[kWalk + 1];
  for (std::int64_t p = from;; wound = WindBlocks(wound, 1), ++p) {
    times[p - from] = TimeAfter(s, wound);
    if (p == passes) break;
  }
  const Single wanted = times[passes - from];
  std::int64_t first = from;
  while (times[first - from] < wanted) ++first;
  if (first > from || from == 0) return first;
  std::int64_t below = 0, high = from;  // below falls short (or is 0), high reaches
  while (high - below > 1) {
    const std::int64_t middle = below + (high - below) / 2;
    (TimeAfter(s, WindBlocks(t, middle)) >= wanted ? high : below) = middle;
  }
  return TimeAfter(s, WindBlocks(t, below)) >= wanted ? below : high;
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
  const std::optional<std::int64_t> found =
      FirstReaching([&](std::int64_t passes) { return !short_of_length(passes); }, kUntilSettled);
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
