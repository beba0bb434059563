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

// The fit compares sums of squares exactly, in whole units of 2^-25 s. A
// model time q is 0 or at least 0.1 minutes (the first block of a T-120 at
// SP), so its last bit is worth 2^-27 minutes or more and 60 q is a whole
// number of 2^-25 s; so is any difference from a whole second. Differences
// of 2^27 s (four years) or more count as that far: their squares stay below
// 2^104, and sums of millions of them in 128 bits.
constexpr double kScale = 0x1p25;
constexpr double kFar = 0x1p52;  // 2^27 s in those units
using Sum = U128;

struct Points {
  TapeType t = TapeType::kT60;
  Speed s = Speed::kSP;
  std::vector<Single> readings;
  std::vector<std::int64_t> seconds;
};

Single HourValue(U128 hour) {
  const std::optional<Single> value = CheckedDigitsToSingle(CountText(hour));
  assert(value.has_value());  // the hour prompt's digits are far below 2^127
  return value.value_or(Single());
}

std::vector<Single> TimesAt(const Points& points, U128 hour) {
  const Calibration calibration = Calibrate(points.t, points.s, HourValue(hour));
  std::vector<Single> times;
  for (Single c : points.readings) times.push_back(ModelTime(points.t, points.s, c, calibration));
  return times;
}

// 2^25 (60 q - k), exact, or kFar (with its sign) from there on.
double Scaled(Single q, std::int64_t k) {
  const double d = (static_cast<double>(q.ToFloat()) * 60.0 - static_cast<double>(k)) * kScale;
  assert(std::fabs(d) >= kFar || d == std::floor(d));
  return std::clamp(d, -kFar, kFar);
}

Sum Square(double scaled) {
  const U128 n = static_cast<U128>(std::fabs(scaled));
  return n * n;
}

Sum SumOfSquares(const Points& points, const std::vector<Single>& times) {
  Sum sum = 0;
  for (std::size_t i = 0; i < times.size(); ++i) sum += Square(Scaled(times[i], points.seconds[i]));
  return sum;
}

// The least sum for any H in [a, b]: each time lies between its values at
// the ends, since a higher H never gives a later time.
Sum LeastSum(const Points& points, const std::vector<Single>& at_a,
             const std::vector<Single>& at_b) {
  Sum sum = 0;
  for (std::size_t i = 0; i < at_a.size(); ++i) {
    const double early = Scaled(at_b[i], points.seconds[i]);
    const double late = Scaled(at_a[i], points.seconds[i]);
    if (early > 0) sum += Square(early);
    if (late < 0) sum += Square(late);
  }
  return sum;
}

struct Span {
  U128 a = 0, b = 0;
  std::vector<Single> at_a, at_b;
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
// the span's lowest H stands for it) or the bound exceeds the best sum.
Best Search(const Points& points, U128 most) {
  Best best;
  std::priority_queue<Span, std::vector<Span>, LaterFirst> spans;
  auto push = [&](U128 a, U128 b, std::vector<Single> at_a, std::vector<Single> at_b) {
    const Sum least = LeastSum(points, at_a, at_b);
    spans.push({a, b, std::move(at_a), std::move(at_b), least});
  };
  std::vector<Single> first = TimesAt(points, 1), last = TimesAt(points, most);
  best.Offer(SumOfSquares(points, first), 1);
  best.Offer(SumOfSquares(points, last), most);
  if (most > 1) push(1, most, std::move(first), std::move(last));
  while (!spans.empty()) {
    const Span span = spans.top();
    spans.pop();
    if (span.least > best.sum || (span.least == best.sum && span.a >= best.hour)) break;
    if (span.at_a == span.at_b || span.b - span.a <= 1) continue;  // both ends were offered
    const U128 middle = span.a + (span.b - span.a) / 2;
    std::vector<Single> at_middle = TimesAt(points, middle);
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
  return static_cast<std::int64_t>(
      ConvertCounter(points.t, points.s, ReadingSingle(reading), calibration).ToFloat());
}

std::optional<std::string> PointsRefusal(const Tape& tape, std::span<const KnownPoint> points) {
  if (points.empty()) return "no known points: give them as READING=TIME, as 1000=0:12:20";
  if (points.size() > kMostKnownPoints) return "more than 10,000 known points";
  const std::int64_t length = TapeLength(tape) * 60;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const KnownPoint& p = points[i];
    if (p.seconds > length) {
      return "reading " + CountText(p.reading) + ": " +
             ClockText(p.seconds * 1000, ClockForm::kSeconds) + " is past the tape's length, " +
             ClockText(length * 1000, ClockForm::kSeconds);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (points[j].reading == p.reading && points[j].seconds != p.seconds) {
        return "reading " + CountText(p.reading) + " is given two times, " +
               ClockText(points[j].seconds * 1000, ClockForm::kSeconds) + " and " +
               ClockText(p.seconds * 1000, ClockForm::kSeconds);
      }
    }
  }
  return std::nullopt;
}

Points Gather(TapeType t, Speed s, std::span<const KnownPoint> points, std::size_t left_out) {
  Points gathered{.t = t, .s = s, .readings = {}, .seconds = {}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == left_out) continue;
    gathered.readings.push_back(ReadingSingle(points[i].reading));
    gathered.seconds.push_back(points[i].seconds);
  }
  return gathered;
}

FitSpread Spread(const Points& all, std::span<const KnownPoint> points, U128 hour, U128 most) {
  FitSpread spread;
  spread.lowest_hour = most;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const U128 h = Search(Gather(all.t, all.s, points, i), most).hour;
    spread.lowest_hour = std::min(spread.lowest_hour, h);
    spread.highest_hour = std::max(spread.highest_hour, h);
  }
  for (const KnownPoint& p : points) spread.top_reading = std::max(spread.top_reading, p.reading);
  const Tape fitted{
      .type = all.t, .speed = all.s, .calibration = Calibrate(all.t, all.s, HourValue(hour))};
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
  const std::optional<std::int64_t> seconds = ParseClockTime(text.substr(equals + 1));
  if (!seconds) return "the time is not M, M:SS or H:MM:SS";
  return KnownPoint{.reading = value->count, .seconds = *seconds};
}

std::variant<HourFit, std::string> FitHour(TapeType t, Speed s, std::span<const KnownPoint> points,
                                           U128 most_hour) {
  assert(most_hour >= 1);
  const Tape tape{.type = t, .speed = s, .calibration = {}};
  if (std::optional<std::string> refusal = PointsRefusal(tape, points)) {
    return *std::move(refusal);
  }
  const Points all = Gather(t, s, points, points.size());
  const Best best = Search(all, most_hour);
  const std::vector<Single> times = TimesAt(all, best.hour);
  HourFit fit;
  fit.hour = best.hour;
  fit.extrapolated = true;
  const std::int64_t length = TapeLength(tape) * 60;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::fabs(Scaled(times[i], all.seconds[i])) >= kFar) {
      return "no one-hour reading brings the model within years of these points";
    }
    const double tenths = static_cast<double>(times[i].ToFloat()) * 600.0 -
                          static_cast<double>(all.seconds[i]) * 10;  // exact, as above
    fit.rows.push_back({.reading = points[i].reading,
                        .known_ms = points[i].seconds * 1000,
                        .model_ms = ModelMilliseconds(times[i]),
                        .difference_tenths = static_cast<std::int64_t>(std::floor(tenths + 0.5))});
    if (2 * points[i].seconds >= length) fit.extrapolated = false;
  }
  fit.rms_seconds = std::sqrt(static_cast<double>(best.sum) / (kScale * kScale) /
                              static_cast<double>(points.size()));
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
