#include "model/fitted_curve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace quillmere {

namespace {

// Whole numbers are exact in a double up to here: a reading's neighbours are
// one away.
constexpr double kReadingLimit = 0x1p53;
// Some two million years: 60 M - 30 is exact, and far below the time of any
// reading below kReadingLimit on any curve a fit gives.
constexpr double kMostMinutes = 0x1p40;

// The least-squares problem reduced so far: the upper triangle R = [r11 r12;
// 0 r22] and the first two elements (q1, q2) of Q^T y, for Q R the rows
// taken so far. The rest of Q^T y is the residual, which the fit never needs.
struct Triangle {
  double r11 = 0, r12 = 0, r22 = 0;
  double q1 = 0, q2 = 0;
};

// The rotation by (c, s) of a pair of elements: the triangle's `top` and the
// new row's `row`.
void Rotate(double c, double s, double& top, double& row) {
  const double rotated = c * top + s * row;
  row = c * row - s * top;
  top = rotated;
}

// One row (u, v | y) into the triangle: a Givens rotation with R's first
// row makes u zero, one with its second row then makes v zero. With u (or v)
// zero already, its rotation would change nothing and is not made. The
// roots never overflow: u and v are at most 3 once scaled, and y is seconds.
void AddRow(Triangle& t, double u, double v, double y) {
  if (u != 0) {
    const double r = std::sqrt(t.r11 * t.r11 + u * u);
    const double c = t.r11 / r, s = u / r;
    t.r11 = r;
    Rotate(c, s, t.r12, v);
    Rotate(c, s, t.q1, y);
  }
  if (v != 0) {
    const double r = std::sqrt(t.r22 * t.r22 + v * v);
    const double c = t.r22 / r, s = v / r;
    t.r22 = r;
    Rotate(c, s, t.q2, y);
  }
}

// The largest reading, or 0 when fewer than two distinct readings lie above
// 0: C and C^2 at one reading (and nothing at 0) fix no curve through zero.
double LargestOfTwoOrMore(std::span<const KnownTime> points) {
  double first = 0, largest = 0;
  bool two = false;
  for (const KnownTime& p : points) {
    assert(p.reading >= 0 && p.seconds >= 0);
    if (!(p.reading > 0)) continue;
    if (first == 0) first = p.reading;
    two = two || p.reading != first;
    largest = std::max(largest, p.reading);
  }
  return two ? largest : 0;
}

double Minutes(const FittedCurve& curve, double reading, const Speeds& speeds) {
  return CurveWholeMinutes(CurveSeconds(curve, reading, speeds));
}

}  // namespace

std::variant<FittedCurve, CurveRefusal> FitCurve(std::span<const KnownTime> points,
                                                 const Speeds& speeds) {
  // Scaled by the largest reading, the terms lie in [0, 3]: R's columns are
  // of one size, and a and b come back as a / largest and b / largest^2.
  const double largest = LargestOfTwoOrMore(points);
  if (largest == 0) return CurveRefusal::kTooFewReadings;
  const double square = largest * largest;
  Triangle t;
  for (const KnownTime& p : points) {
    const CurveTerms terms = CurveTermsAt(p.reading, speeds);
    AddRow(t, terms.linear / largest, terms.quadratic / square, p.seconds);
  }
  // Two distinct readings give independent columns (C^2 / C grows with C,
  // across changes too), but rounding may still leave nothing in r22.
  if (!(t.r11 > 0) || !(t.r22 > 0)) return CurveRefusal::kTooFewReadings;
  const double scaled_b = t.q2 / t.r22;
  const double scaled_a = (t.q1 - t.r12 * scaled_b) / t.r11;
  const FittedCurve curve{.a = scaled_a / largest, .b = scaled_b / square};
  // Written so that a NaN (points beyond any sense) is refused too.
  if (!(curve.a > 0) || !(curve.a + 2 * curve.b * largest > 0)) return CurveRefusal::kDoesNotRise;
  return curve;
}

double CurveSeconds(const FittedCurve& curve, double reading, const Speeds& speeds) {
  const CurveTerms terms = CurveTermsAt(reading, speeds);
  return curve.a * terms.linear + curve.b * terms.quadratic;
}

double CurvePeak(const FittedCurve& curve) {
  if (curve.b < 0) return -curve.a / (2 * curve.b);
  return std::numeric_limits<double>::infinity();
}

double CurveWholeMinutes(double seconds) { return std::floor(seconds / 60 + 0.5); }

std::int64_t CurveMilliseconds(double seconds) {
  assert(seconds >= 0 && seconds <= 0x1p42);
  return static_cast<std::int64_t>(std::floor(seconds * 1000 + 0.5));
}

std::variant<double, CurveRefusal> FirstReadingOnCurve(const FittedCurve& curve, double minutes,
                                                       const Speeds& speeds) {
  assert(curve.a > 0);
  assert(minutes >= 0 && minutes == std::floor(minutes));
  const double peak = CurvePeak(curve);
  if (minutes > kMostMinutes)
    return peak < kReadingLimit ? CurveRefusal::kPastThePeak : CurveRefusal::kOutOfReach;
  // The least time whose whole minutes reach `minutes`: t / 60 + 1/2 >= M.
  const double target = 60 * minutes - 30;

  // 1. The section that holds the target: the first whose end reaches it.
  //    Past the peak the curve falls, so no later change counts.
  double from = 0;
  Speed speed = speeds.start;
  for (const SpeedChange& change : speeds.changes) {
    if (change.reading > peak || CurveSeconds(curve, change.reading, speeds) >= target) break;
    from = change.reading;
    speed = change.speed;
  }

  // 2. Within it T(C) = T(from) + speed / start x (t(C) - t(from)), t the
  //    curve at the start speed alone: the t that T reaches the target at,
  //    and the reading where t(C) = a C + b C^2 has it.
  const double base = (target - CurveSeconds(curve, from, speeds)) *
                          static_cast<int>(speeds.start) / static_cast<int>(speed) +
                      CurveSeconds(curve, from);
  const double discriminant = curve.a * curve.a + 4 * curve.b * base;
  if (discriminant < 0) return CurveRefusal::kPastThePeak;  // above the peak's time
  const double estimate = base <= 0 ? 0 : 2 * base / (curve.a + std::sqrt(discriminant));
  if (estimate > peak) return CurveRefusal::kPastThePeak;
  if (!(estimate <= kReadingLimit)) return CurveRefusal::kOutOfReach;  // or not a number

  // 3. The estimate is within a reading of the answer, or a few near a
  //    peak, where the curve is flat: settle it by its neighbours. A reading
  //    past the peak counts as reaching, so that the minutes stay a rising
  //    function of the reading; an answer there is refused.
  auto reaches = [&](double c) { return c > peak || Minutes(curve, c, speeds) >= minutes; };
  double first = std::max(1.0, std::ceil(estimate));
  while (first > 1 && reaches(first - 1)) --first;
  while (!reaches(first)) {
    if (first == kReadingLimit) return CurveRefusal::kOutOfReach;
    ++first;
  }
  if (first > peak) return CurveRefusal::kPastThePeak;
  return first;
}

double CurveRootMeanSquare(const FittedCurve& curve, std::span<const KnownTime> points,
                           const Speeds& speeds) {
  if (points.empty()) return 0;
  double sum = 0;
  for (const KnownTime& p : points) {
    const double difference = CurveSeconds(curve, p.reading, speeds) - p.seconds;
    sum += difference * difference;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

CurveSpread CurveSpreadLeavingOneOut(std::span<const KnownTime> points, const Speeds& speeds,
                                     const FittedCurve& fitted, std::span<const double> readings) {
  assert(points.size() >= 3);
  CurveSpread spread;
  std::vector<double> at;
  for (double reading : readings) {
    assert(reading <= CurvePeak(fitted));
    at.push_back(Minutes(fitted, reading, speeds));
  }
  spread.most_change.assign(readings.size(), 0);
  std::vector<KnownTime> others;
  for (std::size_t left_out = 0; left_out < points.size(); ++left_out) {
    others.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i != left_out) others.push_back(points[i]);
    }
    const auto refit = FitCurve(others, speeds);
    const FittedCurve* curve = std::get_if<FittedCurve>(&refit);
    const auto past_peak = [&](double reading) { return reading > CurvePeak(*curve); };
    if (!curve || std::any_of(readings.begin(), readings.end(), past_peak)) {
      ++spread.unanswered;
      continue;
    }
    for (std::size_t j = 0; j < readings.size(); ++j) {
      const double change = std::fabs(Minutes(*curve, readings[j], speeds) - at[j]);
      spread.most_change[j] = std::max(spread.most_change[j], change);
    }
  }
  return spread;
}

}  // namespace quillmere
