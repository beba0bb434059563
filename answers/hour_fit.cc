#include "answers/hour_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <queue>

#include "answers/clock_time.h"
#include "answers/shown.h"
#include "console/number_text.h"

namespace quillmere {

namespace {

// The fit compares sums of squares exactly, in whole units of 2^-22 ms. A
// model time q is 0 or at least 0.1 minutes (the first block of a T-120 at
// SP), so its last bit is worth 2^-27 minutes or more and 60000 q (60000 is
// 1875 x 2^5) is a whole number of 2^-22 ms; so is any difference from a
// whole millisecond. Differences of 2^31 ms (24 days) or more count as that
// far: below it a double holds them exactly, their squares stay below 2^106,
// and sums of millions of them fit in 128 bits.
constexpr double kScale = 0x1p22;
constexpr double kFar = 0x1p53;  // 2^31 ms in those units
using Sum = U128;

struct Points {
  TapeType t = TapeType::kT60;
  Speed s = Speed::kSP;
  std::span<const SpeedChange> changes;
  std::vector<Single> readings;
  std::vector<std::int64_t> ms;
};

std::int64_t Milliseconds(const KnownPoint& p) { return p.seconds * 1000 + p.milliseconds; }

// A known time as the user gave it: with its milliseconds where it had some.
std::string KnownText(std::int64_t ms) {
  return ClockText(ms, ms % 1000 == 0 ? ClockForm::kSeconds : ClockForm::kMilliseconds);
}

Single HourValue(U128 hour) {
  const std::optional<Single> value = CheckedDigitsToSingle(CountText(hour));
  assert(value.has_value());  // the hour prompt's digits are far below 2^127
  return value.value_or(Single());
}

// The model's times at each point under one H and, across speed changes,
// the lengths wound at each change before the point and at the point (for
// one speed, none: the times alone bound the fit there).
struct AtHour {
  std::vector<Single> times;
  std::vector<Single> lengths;
  bool operator==(const AtHour&) const = default;
};

AtHour TimesAt(const Points& points, U128 hour) {
  const Calibration calibration = Calibrate(points.t, points.s, HourValue(hour));
  const Speeds speeds{.start = points.s, .changes = points.changes};
  AtHour at;
  for (Single c : points.readings) {
    at.times.push_back(ModelTimeAcross(points.t, c, calibration, speeds));
    if (points.changes.empty()) continue;
    for (const SpeedChange& change : points.changes) {
      const auto reading = Single::FromFloat(static_cast<float>(change.reading));
      if (c <= reading) break;
      at.lengths.push_back(WoundLength(points.t, reading, calibration));
    }
    at.lengths.push_back(WoundLength(points.t, c, calibration));
  }
  return at;
}

// 2^22 (60000 q - k), k in ms, exact, or kFar (with its sign) from there on.
double Scaled(Single q, std::int64_t k) {
  const double d = (static_cast<double>(q.ToFloat()) * 60000.0 - static_cast<double>(k)) * kScale;
  assert(std::fabs(d) >= kFar || d == std::floor(d));
  return std::clamp(d, -kFar, kFar);
}

// The same for a bound on a time (in minutes, a double), which need not be
// exact: the square is then rounded down, still a bound.
double ScaledBound(double minutes, std::int64_t k) {
  return std::clamp((minutes * 60000.0 - static_cast<double>(k)) * kScale, -kFar, kFar);
}

Sum Square(double scaled) {
  const U128 n = static_cast<U128>(std::fabs(scaled));
  return n * n;
}

Sum SumOfSquares(const Points& points, const AtHour& at) {
  Sum sum = 0;
  for (std::size_t i = 0; i < at.times.size(); ++i) {
    sum += Square(Scaled(at.times[i], points.ms[i]));
  }
  return sum;
}

Sum SquareOutside(double early, double late) {
  if (early > 0) return Square(early);
  if (late < 0) return Square(late);
  return 0;
}

// Across speed changes a higher H may give a later time: where a change's
// block counter limit drops a block before the point's does, the tape
// wound before the change, moved to the slower speed after it, holds more
// time. But the time is a sum of the lengths, each never rising with H:
// t = sum over changes of L_k (1 / LPM_k - 1 / LPM_(k+1)) + L / LPM_last,
// so each term lies between its values at the span's ends. The Single
// steps round each section a little, which the slack covers.
Sum LeastSumAcross(const Points& points, const AtHour& at_a, const AtHour& at_b) {
  constexpr double kSlack = 0x1p-18;
  Sum sum = 0;
  std::size_t next = 0;  // the first length of the point
  for (std::size_t i = 0; i < at_a.times.size(); ++i) {
    double low = 0, high = 0;
    Speed speed = points.s;
    auto per_length = [](Speed s) { return 1.0 / LengthPerMinute[Index(s)].ToFloat(); };
    for (const SpeedChange& change : points.changes) {
      if (points.readings[i] <= Single::FromFloat(static_cast<float>(change.reading))) break;
      const double weight = per_length(speed) - per_length(change.speed);
      const double from_a = at_a.lengths[next].ToFloat() * weight;
      const double from_b = at_b.lengths[next].ToFloat() * weight;
      low += std::min(from_a, from_b);
      high += std::max(from_a, from_b);
      speed = change.speed;
      ++next;
    }
    low += at_b.lengths[next].ToFloat() * per_length(speed);
    high += at_a.lengths[next].ToFloat() * per_length(speed);
    ++next;
    sum += SquareOutside(ScaledBound(low * (1 - kSlack), points.ms[i]),
                         ScaledBound(high * (1 + kSlack), points.ms[i]));
  }
  return sum;
}

// The least sum for any H in [a, b]: each time lies between its values at
// the ends, since at one speed a higher H never gives a later time.
Sum LeastSum(const Points& points, const AtHour& at_a, const AtHour& at_b) {
  if (!points.changes.empty()) return LeastSumAcross(points, at_a, at_b);
  Sum sum = 0;
  for (std::size_t i = 0; i < at_a.times.size(); ++i) {
    sum += SquareOutside(Scaled(at_b.times[i], points.ms[i]), Scaled(at_a.times[i], points.ms[i]));
  }
  return sum;
}

struct Span {
  U128 a = 0, b = 0;
  AtHour at_a, at_b;
  Sum least = 0;
};
struct LaterFirst {
  bool operator()(const Span& x, const Span& y) const {
    return x.least != y.least ? x.least > y.least : x.a > y.a;
  }
};

struct Best {
  Sum sum = ~Sum(0);
  U128 hour = 0;
  void Offer(Sum s, U128 h) {
    if (s < sum || (s == sum && h < hour)) sum = s, hour = h;
  }
};

// Every H from 1 to `most` is covered: spans are taken least bound first
// and split until their times stop changing (then the sum is constant and
// the span's lowest H stands for it; across speed changes, until every
// length stops changing, since each never rises with H) or the bound
// exceeds the best sum.
Best Search(const Points& points, U128 most) {
  Best best;
  std::priority_queue<Span, std::vector<Span>, LaterFirst> spans;
  auto push = [&](U128 a, U128 b, AtHour at_a, AtHour at_b) {
    const Sum least = LeastSum(points, at_a, at_b);
    spans.push({a, b, std::move(at_a), std::move(at_b), least});
  };
  AtHour first = TimesAt(points, 1), last = TimesAt(points, most);
  best.Offer(SumOfSquares(points, first), 1);
  best.Offer(SumOfSquares(points, last), most);
  if (most > 1) push(1, most, std::move(first), std::move(last));
  while (!spans.empty()) {
    const Span span = spans.top();
    spans.pop();
    if (span.least > best.sum || (span.least == best.sum && span.a >= best.hour)) break;
    if (span.at_a == span.at_b || span.b - span.a <= 1) continue;  // both ends were offered
    const U128 middle = span.a + (span.b - span.a) / 2;
    AtHour at_middle = TimesAt(points, middle);
    best.Offer(SumOfSquares(points, at_middle), middle);
    push(span.a, middle, span.at_a, at_middle);
    push(middle, span.b, std::move(at_middle), span.at_b);
  }
  return best;
}

Single ReadingSingle(U128 reading) {
  const std::optional<Single> value = ReadingValue(reading);
  assert(value.has_value());  // ReadKnownPoint took only readings the screens take
  return value.value_or(Single());
}

// Whole minutes go far past 32 bits beyond the tape (to some 2.8E+11).
std::int64_t WholeMinutes(const Points& points, U128 reading, U128 hour) {
  const Calibration calibration = Calibrate(points.t, points.s, HourValue(hour));
  const Speeds speeds{.start = points.s, .changes = points.changes};
  return static_cast<std::int64_t>(
      ConvertCounterAcross(points.t, ReadingSingle(reading), calibration, speeds).ToFloat());
}

// The tape's length at its slowest speed: no known time can lie beyond it.
std::int64_t LongestMs(const Tape& tape, std::span<const SpeedChange> changes) {
  Speed slowest = tape.speed;
  for (const SpeedChange& change : changes) slowest = std::max(slowest, change.speed);
  Tape at_slowest = tape;
  at_slowest.speed = slowest;
  return std::int64_t{TapeLength(at_slowest)} * 60000;
}

std::optional<std::string> PointsRefusal(const Tape& tape, std::span<const KnownPoint> points,
                                         std::span<const SpeedChange> changes) {
  if (points.empty()) return "no known points: give them as READING=TIME, as 1000=0:12:20";
  if (points.size() > kMostKnownPoints) return "more than 10,000 known points";
  const std::int64_t length = LongestMs(tape, changes);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const KnownPoint& p = points[i];
    if (Milliseconds(p) > length) {
      return "reading " + CountText(p.reading) + ": " + KnownText(Milliseconds(p)) +
             " is past the tape's length, " + KnownText(length);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (points[j].reading == p.reading && Milliseconds(points[j]) != Milliseconds(p)) {
        return "reading " + CountText(p.reading) + " is given two times, " +
               KnownText(Milliseconds(points[j])) + " and " + KnownText(Milliseconds(p));
      }
    }
  }
  return std::nullopt;
}

Points Gather(TapeType t, Speed s, std::span<const SpeedChange> changes,
              std::span<const KnownPoint> points, std::size_t left_out) {
  Points gathered{.t = t, .s = s, .changes = changes, .readings = {}, .ms = {}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == left_out) continue;
    gathered.readings.push_back(ReadingSingle(points[i].reading));
    gathered.ms.push_back(Milliseconds(points[i]));
  }
  return gathered;
}

FitSpread Spread(const Points& all, std::span<const KnownPoint> points, U128 hour, U128 most) {
  FitSpread spread;
  spread.lowest_hour = most;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const U128 h = Search(Gather(all.t, all.s, all.changes, points, i), most).hour;
    spread.lowest_hour = std::min(spread.lowest_hour, h);
    spread.highest_hour = std::max(spread.highest_hour, h);
  }
  for (const KnownPoint& p : points) spread.top_reading = std::max(spread.top_reading, p.reading);
  Tape fitted = BuiltInTape(all.t, all.s, Calibrate(all.t, all.s, HourValue(hour)));
  fitted.changes.assign(all.changes.begin(), all.changes.end());
  const std::optional<U128> end =
      FirstReadingReaching(fitted, static_cast<U128>(TapeLength(fitted)));
  assert(end.has_value());  // every tape reaches its length
  spread.end_reading = end.value_or(0);
  // The minutes never rise with H, so the range's ends move them most.
  auto change = [&](U128 reading) {
    const std::int64_t at = WholeMinutes(all, reading, hour);
    return std::max(std::abs(WholeMinutes(all, reading, spread.lowest_hour) - at),
                    std::abs(WholeMinutes(all, reading, spread.highest_hour) - at));
  };
  spread.top_change = change(spread.top_reading);
  spread.end_change = change(spread.end_reading);
  return spread;
}

}  // namespace

std::variant<KnownPoint, std::string> ReadKnownPoint(std::string_view text) {
  const std::size_t equals = text.find('=');
  const std::string_view reading = text.substr(0, equals);
  if (equals == std::string_view::npos) return "a known point is READING=TIME, as 1000=0:12:20";
  const std::optional<Reading> value = ParseReading(reading);
  if (!value) return Shown(reading) + ": " + std::string(kReadingForm);
  const std::optional<std::int64_t> ms = ParseClockMilliseconds(text.substr(equals + 1));
  if (!ms) return "the time is not M, M:SS or H:MM:SS";
  return KnownPoint{.reading = value->count, .seconds = *ms / 1000, .milliseconds = *ms % 1000};
}

std::variant<HourFit, std::string> FitHour(TapeType t, Speed s, std::span<const KnownPoint> points,
                                           U128 most_hour, std::span<const SpeedChange> changes) {
  assert(most_hour >= 1);
  Tape tape = BuiltInTape(t, s, {});
  if (std::optional<std::string> refusal = PointsRefusal(tape, points, changes)) {
    return *std::move(refusal);
  }
  const Points all = Gather(t, s, changes, points, points.size());
  const Best best = Search(all, most_hour);
  const std::vector<Single> times = TimesAt(all, best.hour).times;
  HourFit fit;
  fit.hour = best.hour;
  fit.extrapolated = true;
  tape.calibration = Calibrate(t, s, HourValue(best.hour));
  tape.changes.assign(changes.begin(), changes.end());
  const std::int64_t length = std::int64_t{TapeLength(tape)} * 60000;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double scaled = Scaled(times[i], all.ms[i]);
    if (std::fabs(scaled) >= kFar) {
      return "no one-hour reading brings the model within weeks of these points";
    }
    // Tenths of a second, halves up, from the exact whole number of units.
    constexpr std::int64_t kTenth = 100 * (std::int64_t{1} << 22);
    const auto units = static_cast<std::int64_t>(scaled) + kTenth / 2;
    const std::int64_t tenths = units / kTenth - (units % kTenth < 0 ? 1 : 0);
    fit.rows.push_back({.reading = points[i].reading,
                        .known_ms = all.ms[i],
                        .model_ms = ModelMilliseconds(times[i]),
                        .difference_tenths = tenths});
    if (2 * all.ms[i] >= length) fit.extrapolated = false;
  }
  fit.rms_seconds = std::sqrt(static_cast<double>(best.sum) / (kScale * kScale) /
                              static_cast<double>(points.size())) /
                    1000;
  if (points.size() >= 3) fit.spread = Spread(all, points, best.hour, most_hour);
  return fit;
}

std::optional<U128> ReadingOnOtherRecorder(const Tape& tape, Single reading, Calibration other) {
  const std::int64_t passes = PassesAt(reading, tape.calibration);
  if (passes == 0) return 0;
  // The model's time depends on the passes alone, and never falls as they
  // grow; nor do the passes as the reading grows (see FirstReadingReaching).
  // So the answer is the first reading whose passes there reach the fewest
  // that give this time: a cheap test, where a conversion would not be.
  const std::int64_t needed = FirstPassesReaching(tape.type, tape.speed, passes);
  auto reaches = [&](U128 c) {
    const std::optional<Single> value = ReadingValue(c);
    return !value || PassesAt(*value, other) >= needed;
  };
  // From the reading scaled by the two recorders' factors, galloping out
  // to a reading that falls short and one that reaches.
  constexpr U128 kNoReading = U128(1) << 127;  // no reading's digits reach it
  const double guess = static_cast<double>(reading.ToFloat()) *
                       tape.calibration.scale_factor.ToFloat() / other.scale_factor.ToFloat();
  U128 below = 0, high = 1;  // below falls short (as 0 does), high reaches
  const U128 start = guess >= 1 && guess < 0x1p126 ? static_cast<U128>(guess) : 1;
  if (reaches(start)) {
    high = start;
    for (U128 step = 1; high > 1; step *= 2) {
      below = high > step ? high - step : 0;
      if (!reaches(below)) break;
      high = below;
    }
  } else {
    below = start;
    for (U128 step = 1;; step *= 2) {
      high = below + step;
      if (high >= kNoReading) return std::nullopt;
      if (reaches(high)) break;
      below = high;
    }
  }
  while (high - below > 1) {
    const U128 middle = below + (high - below) / 2;
    (reaches(middle) ? high : below) = middle;
  }
  if (!ReadingValue(high)) return std::nullopt;
  return high;
}

}  // namespace quillmere
