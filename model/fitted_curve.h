// FittedCurve: a recorder's own curve of seconds against counter readings, fitted from known
// points.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "model/speed_change.h"

namespace quillmere {

// The seconds of tape before counter reading C, at the tape's start speed:
// t(C) = a C + b C^2, through zero. A take-up reel's counter gives b > 0, a
// supply reel's b < 0 (the curve then rises only up to its peak, C* =
// -a / 2b), a linear counter b = 0. Across speed changes each section's time
// is scaled by its speed (see CurveTermsAt).
//
// All of it is double arithmetic in a fixed order, compiled without
// contraction, and uses only +, -, x, / and the square root, which IEEE 754
// rounds exactly: every processor gives the same bits.
struct FittedCurve {
  double a = 0;  // seconds per count at reading 0
  double b = 0;  // seconds per count squared
  bool operator==(const FittedCurve&) const = default;
};

// A reading (0 or more) and the seconds the user knows for it (0 or more).
struct KnownTime {
  double reading = 0;
  double seconds = 0;
};

// Why no curve or no reading is given; the caller words it.
enum class CurveRefusal {
  kTooFewReadings,  // fewer than two distinct readings above 0: no one curve
  kDoesNotRise,     // a <= 0, or a + 2b C <= 0 at the largest known reading
  kPastThePeak,     // the minutes lie beyond the curve's peak (b < 0)
  kOutOfReach,      // past 2^40 minutes, or no whole reading below 2^53 gets there
};

// The least-squares curve through the points: the a and b that minimise the
// sum of squared differences in seconds, with each point's terms taken across
// the speed changes. The readings are scaled by the largest, and the 2 x 2
// problem is solved by QR with Givens rotations, one point at a time in the
// points' order (never by the normal equations: C and C^2 are nearly
// collinear). A reading given twice counts twice; points at reading 0 add
// only to the differences. Refuses kTooFewReadings or kDoesNotRise.
std::variant<FittedCurve, CurveRefusal> FitCurve(std::span<const KnownTime> points,
                                                 const Speeds& speeds = {});

// The seconds before `reading` (0 or more): a x linear + b x quadratic of
// CurveTermsAt. Past the peak the curve falls: readings beyond CurvePeak are
// the caller's to refuse.
double CurveSeconds(const FittedCurve& curve, double reading, const Speeds& speeds = {});

// C* = -a / 2b for b < 0, where the seconds stop rising; +infinity for b >= 0.
double CurvePeak(const FittedCurve& curve);

// Whole minutes of `seconds`, floor(t / 60 + 1/2): halves up, as the built-in
// model rounds. A whole number (a double, as large as t needs).
double CurveWholeMinutes(double seconds);

// `seconds` (0 to 2^42) to the nearest millisecond, halves up.
std::int64_t CurveMilliseconds(double seconds);

// The first whole reading C >= 1 whose whole minutes reach `minutes` (a whole
// number, 0 or more), as FirstReadingReaching answers for the built-in model.
// Inverted as C = 2t / (a + sqrt(a^2 + 4bt)), which does not cancel as b nears
// 0, within the speeds' section that holds the time, then settled by the
// neighbours (the estimate is within a reading or two, even at a peak).
// Refuses kPastThePeak where the minutes lie past the peak, kOutOfReach past
// 2^40 minutes or 2^53 counts. `curve` must rise (a > 0), as FitCurve's do.
std::variant<double, CurveRefusal> FirstReadingOnCurve(const FittedCurve& curve, double minutes,
                                                       const Speeds& speeds = {});

// sqrt(mean of (CurveSeconds - known seconds)^2), the points in order; 0 for
// no points.
double CurveRootMeanSquare(const FittedCurve& curve, std::span<const KnownTime> points,
                           const Speeds& speeds = {});

// With each point left out in turn (three points or more), how far the curve
// fitted to the others moves the whole minutes from `fitted`'s, at each of
// `readings`: the most, over every such curve that gives an answer there.
// `unanswered` counts the curves that do not: refused, or with their peak
// before one of the readings.
struct CurveSpread {
  std::vector<double> most_change;  // whole minutes, one per reading asked
  int unanswered = 0;
};
CurveSpread CurveSpreadLeavingOneOut(std::span<const KnownTime> points, const Speeds& speeds,
                                     const FittedCurve& fitted, std::span<const double> readings);

}  // namespace quillmere
