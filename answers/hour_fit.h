// HourFit: the one-hour reading that best fits the times a user knows at some readings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "answers/answers.h"
#include "console/u128.h"
#include "model/speed_change.h"

namespace quillmere {

// A reading and the time the user knows for it.
struct KnownPoint {
  U128 reading = 0;
  std::int64_t seconds = 0;
  std::int64_t milliseconds = 0;  // past the whole seconds, 0 to 999
  bool operator==(const KnownPoint&) const = default;
};

// "READING=TIME", the time as M, M:SS or H:MM:SS, with .mmm after the
// seconds if the user knows them; or a refusal naming it.
std::variant<KnownPoint, std::string> ReadKnownPoint(std::string_view text);

// The fit, its table and the leave-one-out hold every point: no more than this.
inline constexpr std::size_t kMostKnownPoints = 10'000;

// One point under the fitted H.
struct FitRow {
  U128 reading = 0;
  std::int64_t known_ms = 0;
  std::int64_t model_ms = 0;           // the model's time, to the millisecond
  std::int64_t difference_tenths = 0;  // model minus known, in tenths of a second
  bool operator==(const FitRow&) const = default;
};

// With each point left out in turn (three points or more): the range of the
// H fitted to the others, and the most the whole minutes move within it.
struct FitSpread {
  U128 lowest_hour = 0, highest_hour = 0;
  U128 top_reading = 0;         // the highest known reading
  std::int64_t top_change = 0;  // whole minutes
  U128 end_reading = 0;         // the first reading with the tape's length before it
  std::int64_t end_change = 0;
  bool operator==(const FitSpread&) const = default;
};

struct HourFit {
  U128 hour = 0;
  std::vector<FitRow> rows;  // in the points' order
  double rms_seconds = 0;
  std::optional<FitSpread> spread;
  bool extrapolated = false;  // every known time below half the tape's length
};

// The whole H from 1 to `most_hour` (what the hour prompt takes) that
// minimises the sum of squared differences between the known times and the
// model's times at the readings; the smallest of equal ones. Refuses no
// point, a time past the tape's length, one reading with two times, and
// points that no H brings within weeks of the model. With speed changes,
// H is still the one-hour reading at `s`, the speed at reading 0, and the
// model's times are taken across the changes.
std::variant<HourFit, std::string> FitHour(TapeType t, Speed s, std::span<const KnownPoint> points,
                                           U128 most_hour,
                                           std::span<const SpeedChange> changes = {});

// The first reading on a recorder calibrated as `other` with at least the
// model's time of `reading` on `tape` before it; nullopt when no reading the
// screens take gets there.
std::optional<U128> ReadingOnOtherRecorder(const Tape& tape, Single reading, Calibration other);

}  // namespace quillmere
