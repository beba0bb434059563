#include "model/fitted_curve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

// A speed's time per length in SP's units: 1, 2 or 3.
int Ratio(Speed s) { return static_cast<int>(s); }

__extension__ typedef __int128 I128;

// The two terms of a curve across the changes in whole numbers, each section
// times its speed (not yet divided by the start speed): for whole readings,
// exactly what a x C + b x C^2 section by section gives, times the start speed.
struct WholeTerms {
  I128 linear = 0, quadratic = 0;
};
WholeTerms WholeTermsAt(std::int64_t reading, Speed start,
                        const std::vector<SpeedChange>& changes) {
  WholeTerms terms;
  I128 from = 0;
  Speed speed = start;
  for (const SpeedChange& change : changes) {
    const auto at = static_cast<I128>(change.reading);
    if (reading <= at) break;
    terms.linear += Ratio(speed) * (at - from);
    terms.quadratic += Ratio(speed) * (at * at - from * from);
    from = at;
    speed = change.speed;
  }
  terms.linear += Ratio(speed) * (reading - from);
  terms.quadratic += Ratio(speed) * (reading * reading - from * from);
  return terms;
}

// A known point in whole units: a reading and its time in milliseconds.
struct WholePoint {
  std::int64_t reading;
  std::int64_t ms;
};

// The exact least-squares curve another way: the normal equations, in whole
// numbers (exact in 128 bits for readings to 10^4, times to a day and a
// thousand points), solved by Cramer's rule; only the two quotients round.
// nullopt where they have no one solution.
struct Exact {
  double a, b;
};
std::optional<Exact> ExactFit(const std::vector<WholePoint>& points, Speed start = kSP,
                              const std::vector<SpeedChange>& changes = {}) {
  I128 uu = 0, uv = 0, vv = 0, uy = 0, vy = 0;
  for (const WholePoint& p : points) {
    const WholeTerms t = WholeTermsAt(p.reading, start, changes);
    uu += t.linear * t.linear;
    uv += t.linear * t.quadratic;
    vv += t.quadratic * t.quadratic;
    uy += t.linear * p.ms;
    vy += t.quadratic * p.ms;
  }
  const I128 det = uu * vv - uv * uv;
  if (det == 0) return std::nullopt;
  // The terms were times the start speed: a and b are times it, in seconds.
  const double scale = Ratio(start) / 1000.0;
  return Exact{static_cast<double>(vv * uy - uv * vy) / static_cast<double>(det) * scale,
               static_cast<double>(uu * vy - uv * uy) / static_cast<double>(det) * scale};
}

std::vector<KnownTime> Known(const std::vector<WholePoint>& points) {
  std::vector<KnownTime> known;
  for (const WholePoint& p : points) {
    known.push_back({static_cast<double>(p.reading), static_cast<double>(p.ms) / 1000});
  }
  return known;
}

// How far two curves lie apart over readings up to `largest`, in seconds, at
// most: |da| C + |db| C^2. Ten nanoseconds at the end of the tape are far
// below anything the program shows (milliseconds), and far above the
// roundings of a fit that does not square the problem's condition (1e-9 s
// in the narrow band below); the normal equations miss there by 2e-6 s.
constexpr double kApart = 1e-8;
double Apart(const FittedCurve& got, double a, double b, double largest) {
  return std::fabs(got.a - a) * largest + std::fabs(got.b - b) * largest * largest;
}

double Largest(const std::vector<WholePoint>& points) {
  std::int64_t largest = 0;
  for (const WholePoint& p : points) largest = std::max(largest, p.reading);
  return static_cast<double>(largest);
}

// The points of a curve in milliseconds per count (a) and per count squared
// (b) at the readings, with a noise of up to `noise` ms from a fixed
// sequence, rounded to whole milliseconds.
std::vector<WholePoint> PointsOf(double a_ms, double b_ms,
                                 const std::vector<std::int64_t>& readings, std::int64_t noise = 0,
                                 Speed start = kSP, const std::vector<SpeedChange>& changes = {}) {
  std::vector<WholePoint> points;
  std::uint32_t state = 12345;
  for (std::int64_t c : readings) {
    const WholeTerms t = WholeTermsAt(c, start, changes);
    const double exact =
        (a_ms * static_cast<double>(t.linear) + b_ms * static_cast<double>(t.quadratic)) /
        Ratio(start);
    state = state * 1103515245u + 12345u;
    const std::int64_t jitter =
        noise == 0 ? 0 : static_cast<std::int64_t>(state >> 8) % (2 * noise + 1) - noise;
    points.push_back({c, std::llround(exact) + jitter});
  }
  return points;
}

std::vector<std::int64_t> Spread(std::int64_t first, std::int64_t step, int count) {
  std::vector<std::int64_t> readings;
  for (int i = 0; i < count; ++i) readings.push_back(first + step * i);
  return readings;
}

// The fitted curve, or a failure and a curve that answers nothing right.
FittedCurve Curve(const std::variant<FittedCurve, CurveRefusal>& fit) {
  const FittedCurve* curve = std::get_if<FittedCurve>(&fit);
  EXPECT_NE(curve, nullptr) << "refused: " << static_cast<int>(std::get<CurveRefusal>(fit));
  return curve ? *curve : FittedCurve{};
}

// Points made exactly from a known a and b come back as that curve: the
// three counters' shapes, two points, and points on both sides of a change.
TEST(FittedCurve, RecoversTheCurveItsPointsWereMadeFrom) {
  struct Case {
    std::string name;
    double a, b;  // seconds per count, and per count squared
    std::vector<std::int64_t> readings;
    Speed start;
    std::vector<SpeedChange> changes;
  };
  const Case cases[] = {
      {"take-up reel", 1.25, 1e-4, Spread(500, 1000, 8), kSP, {}},
      {"supply reel", 1.8, -5e-5, Spread(300, 1100, 8), kSP, {}},  // peak at 18000
      {"linear counter", 1.35, 0, Spread(1000, 1000, 6), kSP, {}},
      {"two points", 0.9, 2.5e-5, {1200, 7100}, kSP, {}},
      {"SP to 2890, then EP",
       1.1,
       4e-5,
       {500, 1500, 2500, 2890, 3500, 5000, 6000},
       kSP,
       {{2890, kEP}}},
      {"SLP, then SP", 0.4, 1e-5, {100, 900, 1700, 2500, 4000}, kSLP, {{1000, kSP}}},
  };
  for (const Case& c : cases) {
    const auto points = PointsOf(c.a * 1000, c.b * 1000, c.readings, 0, c.start, c.changes);
    const FittedCurve got =
        Curve(FitCurve(Known(points), {.start = c.start, .changes = c.changes}));
    // Made in whole milliseconds, up to half of one off the curve: a few
    // milliseconds apart at most, most where SP follows SLP.
    EXPECT_LE(Apart(got, c.a, c.b, Largest(points)), 5e-3) << c.name;
    // And exactly the least-squares curve of those whole milliseconds.
    const std::optional<Exact> exact = ExactFit(points, c.start, c.changes);
    ASSERT_TRUE(exact) << c.name;
    EXPECT_LE(Apart(got, exact->a, exact->b, Largest(points)), kApart) << c.name;
  }
}

// Noisy points against the exact least squares: many of them, few, in a
// narrow band of readings where C and C^2 are all but the same column, on
// both sides of changes, with a reading given twice and one at 0.
TEST(FittedCurve, IsTheExactLeastSquaresCurve) {
  struct Case {
    std::string name;
    std::vector<WholePoint> points;
    Speed start;
    std::vector<SpeedChange> changes;
  };
  std::vector<WholePoint> with_zero = PointsOf(1200, 0.03, Spread(400, 900, 7), 4000);
  with_zero.push_back({0, 0});
  with_zero.push_back({3100, 4100000});  // 3100 given twice, 4 s apart
  with_zero.push_back({3100, 4104000});
  const Case cases[] = {
      {"take-up, 8 points, 5 s of noise", PointsOf(1250, 0.1, Spread(500, 1000, 8), 5000), kSP, {}},
      {"supply, 8 points, 5 s of noise",
       PointsOf(1800, -0.05, Spread(300, 1100, 8), 5000),
       kSP,
       {}},
      {"linear, 6 points, 2 s of noise", PointsOf(1350, 0, Spread(1000, 1000, 6), 2000), kSP, {}},
      {"two points", {{1200, 940000}, {4000, 3425000}}, kSP, {}},
      {"three points, far off any curve",
       {{1000, 10000}, {2000, 3000000}, {3000, 3200000}},
       kSP,
       {}},
      {"a narrow band: 9000 to 9050", PointsOf(1000, 0.04, Spread(9000, 5, 11), 300), kSP, {}},
      {"1,000 points", PointsOf(1100, 0.05, Spread(7, 9, 1000), 8000), kSP, {}},
      {"a reading twice, and 0", with_zero, kSP, {}},
      {"SP to 2890, then EP",
       PointsOf(1100, 0.04, {400, 1300, 2200, 2890, 3100, 4400, 5800}, 3000, kSP, {{2890, kEP}}),
       kSP,
       {{2890, kEP}}},
      {"SP, EP, then SLP",
       PointsOf(1000, 0.06, Spread(250, 500, 12), 3000, kSP, {{1500, kEP}, {4000, kSLP}}),
       kSP,
       {{1500, kEP}, {4000, kSLP}}},
      {"EP, then SP",
       PointsOf(2000, 0.02, Spread(100, 800, 9), 2000, kEP, {{3000, kSP}}),
       kEP,
       {{3000, kSP}}},
  };
  for (const Case& c : cases) {
    const std::optional<Exact> exact = ExactFit(c.points, c.start, c.changes);
    ASSERT_TRUE(exact) << c.name;
    const FittedCurve got =
        Curve(FitCurve(Known(c.points), {.start = c.start, .changes = c.changes}));
    EXPECT_LE(Apart(got, exact->a, exact->b, Largest(c.points)), kApart)
        << c.name << ": a " << got.a << " b " << got.b << ", exact a " << exact->a << " b "
        << exact->b;
  }
}

// The refusals: no one curve through zero, and a curve that falls within the
// readings given (at their start, or at the largest of them).
TEST(FittedCurve, RefusesPointsThatFixNoRisingCurve) {
  struct Case {
    std::string name;
    std::vector<KnownTime> points;
    CurveRefusal why;
  };
  const Case cases[] = {
      {"no point", {}, CurveRefusal::kTooFewReadings},
      {"one point", {{1000, 900}}, CurveRefusal::kTooFewReadings},
      {"one reading twice", {{1000, 900}, {1000, 910}}, CurveRefusal::kTooFewReadings},
      {"one reading and 0", {{0, 0}, {1000, 900}, {0, 5}}, CurveRefusal::kTooFewReadings},
      // Through (1000, 100) and (2000, 1000): a = -0.3, b = 4e-4.
      {"falling at the start", {{1000, 100}, {2000, 1000}}, CurveRefusal::kDoesNotRise},
      // Through (1000, 600) and (2000, 500): a = 0.95, b = -3.5e-4, peak 1357.
      {"past its peak at the largest", {{1000, 600}, {2000, 500}}, CurveRefusal::kDoesNotRise},
      // t = 2C - C^2 / 4000, peak 4000: rising to 3990, falling from 4010.
      {"just past its peak",
       {{1000, 1750}, {4010, 4010 * (2 - 4010.0 / 4000)}},
       CurveRefusal::kDoesNotRise},
      {"every time 0", {{1000, 0}, {2000, 0}, {3000, 0}}, CurveRefusal::kDoesNotRise},
  };
  for (const Case& c : cases) {
    const auto fit = FitCurve(c.points);
    ASSERT_TRUE(std::holds_alternative<CurveRefusal>(fit)) << c.name;
    EXPECT_EQ(std::get<CurveRefusal>(fit), c.why) << c.name;
  }
  const KnownTime rising[] = {{1000, 1750}, {3990, 3990 * (2 - 3990.0 / 4000)}};
  const FittedCurve just = Curve(FitCurve(rising));
  EXPECT_NEAR(just.a, 2, 1e-9);
  EXPECT_NEAR(CurvePeak(just), 4000, 1e-6);
  // Across a change the curve's shape decides, not the section's speed.
  const SpeedChange slower[] = {{1500, kSLP}};
  const KnownTime across[] = {{1000, 600}, {2000, 600 + 3 * (500 - 600.0)}};
  EXPECT_EQ(std::get<CurveRefusal>(FitCurve(across, {.start = kSP, .changes = slower})),
            CurveRefusal::kDoesNotRise);
}

// Whole minutes half up, milliseconds half up, and the curve's own values.
TEST(FittedCurve, SecondsMinutesAndMilliseconds) {
  struct Minutes {
    double seconds, minutes;
  };
  const Minutes minutes[] = {{0, 0},     {29.99, 0},   {30, 1},    {89.99, 1},           {90, 2},
                             {3570, 60}, {3629.9, 60}, {3630, 61}, {1e12, 16666666667.0}};
  for (const Minutes& m : minutes) EXPECT_EQ(CurveWholeMinutes(m.seconds), m.minutes) << m.seconds;
  struct Milliseconds {
    double seconds;
    std::int64_t ms;
  };
  const Milliseconds ms[] = {
      {0, 0},           {0.0625, 63}, {0.1875, 188}, {63.0 / 1024, 62}, {4049.9995, 4050000},
      {36000, 36000000}};
  for (const Milliseconds& m : ms) EXPECT_EQ(CurveMilliseconds(m.seconds), m.ms) << m.seconds;

  // Dyadic curves, so that every value is exact: t = C + C^2 / 1024.
  const FittedCurve take_up{.a = 1, .b = 1.0 / 1024};
  EXPECT_EQ(CurveSeconds(take_up, 0), 0);
  EXPECT_EQ(CurveSeconds(take_up, 1024), 2048);
  EXPECT_EQ(CurveSeconds(take_up, 3072), 3072 + 9216);
  const SpeedChange to_ep[] = {{1024, kEP}};
  EXPECT_EQ(CurveSeconds(take_up, 1024, {.start = kSP, .changes = to_ep}), 2048);
  EXPECT_EQ(CurveSeconds(take_up, 2048, {.start = kSP, .changes = to_ep}), 2048 + 2 * 4096);
  EXPECT_EQ(CurvePeak(take_up), std::numeric_limits<double>::infinity());
  EXPECT_EQ(CurvePeak({.a = 2, .b = -1.0 / 4096}), 4096);
  EXPECT_EQ(CurvePeak({.a = 2, .b = 0}), std::numeric_limits<double>::infinity());
}

// The first reading with M whole minutes before it, against a search over
// whole numbers in exact integer arithmetic: the curves are dyadic, so every
// time is exact, and a time reaches M exactly when it is 60 M - 30 or more.
TEST(FittedCurve, FirstReadingReachingMinutesMatchesASearch) {
  struct Case {
    std::string name;
    FittedCurve curve;
    std::int64_t scale;  // the times times `scale` are whole: scale x t(C)
    Speed start;
    std::vector<SpeedChange> changes;
    std::int64_t most_minutes;  // the last M that any reading reaches, or the last tried
  };
  const Case cases[] = {
      {"take-up", {.a = 1, .b = 1.0 / 1024}, 1024, kSP, {}, 400},
      // Peak at 4096, with 4096 s before it: M = 68 is the last reached.
      {"supply", {.a = 2, .b = -1.0 / 4096}, 4096, kSP, {}, 68},
      {"linear", {.a = 0.75, .b = 0}, 4, kSP, {}, 300},
      {"SP to 2048, then EP", {.a = 1, .b = 1.0 / 1024}, 1024, kSP, {{2048, kEP}}, 400},
      {"EP to 1000, then SLP and SP",
       {.a = 1, .b = 1.0 / 1024},
       2048,
       kEP,
       {{1000, kSLP}, {3000, kSP}},
       400},
  };
  for (const Case& c : cases) {
    const Speeds speeds{.start = c.start, .changes = c.changes};
    // scale x start x T(C), exactly, as the curve's own sections give it.
    auto scaled_time = [&](std::int64_t reading) {
      const WholeTerms t = WholeTermsAt(reading, c.start, c.changes);
      return static_cast<I128>(std::llround(c.curve.a * static_cast<double>(c.scale))) * t.linear +
             static_cast<I128>(std::llround(c.curve.b * static_cast<double>(c.scale))) *
                 t.quadratic;
    };
    const double peak = CurvePeak(c.curve);
    std::int64_t want = 1;
    for (std::int64_t m = 0; m <= c.most_minutes; ++m) {
      const I128 target = static_cast<I128>(60 * m - 30) * c.scale * Ratio(c.start);
      while (want <= peak && scaled_time(want) < target) ++want;
      ASSERT_LE(want, peak) << c.name << ": the table's last M is past the peak";
      const auto got = FirstReadingOnCurve(c.curve, static_cast<double>(m), speeds);
      ASSERT_TRUE(std::holds_alternative<double>(got)) << c.name << " M " << m;
      ASSERT_EQ(std::get<double>(got), static_cast<double>(want)) << c.name << " M " << m;
    }
  }
  // Past the supply curve's peak, whatever the speeds.
  const FittedCurve supply{.a = 2, .b = -1.0 / 4096};
  const SpeedChange slower[] = {{2000, kSLP}};
  EXPECT_EQ(std::get<CurveRefusal>(FirstReadingOnCurve(supply, 69)), CurveRefusal::kPastThePeak);
  EXPECT_EQ(std::get<CurveRefusal>(FirstReadingOnCurve(supply, 1e9)), CurveRefusal::kPastThePeak);
  EXPECT_EQ(
      std::get<CurveRefusal>(FirstReadingOnCurve(supply, 500, {.start = kSP, .changes = slower})),
      CurveRefusal::kPastThePeak);
  // Beyond any whole reading a double holds, and past any tape's minutes.
  EXPECT_EQ(std::get<CurveRefusal>(FirstReadingOnCurve({.a = 1e-10, .b = 0}, 0x1p40)),
            CurveRefusal::kOutOfReach);
  EXPECT_EQ(std::get<CurveRefusal>(FirstReadingOnCurve({.a = 1, .b = 1}, 1e300)),
            CurveRefusal::kOutOfReach);
  EXPECT_EQ(std::get<CurveRefusal>(FirstReadingOnCurve(supply, 1e300)), CurveRefusal::kPastThePeak);
}

// On curves that are not dyadic, fitted ones among them: the answer reaches
// M and the reading before it does not.
TEST(FittedCurve, FirstReadingIsCheckedAtItsNeighbour) {
  const KnownTime take_up[] = {{1200, 940}, {4000, 4025}, {7100, 8690}};
  const KnownTime supply[] = {{1000, 1750}, {3000, 4400}, {6000, 8110}};
  const SpeedChange to_ep[] = {{2890, kEP}};
  struct Case {
    FittedCurve curve;
    Speeds speeds;
    double first_minutes = 0;  // the first of the 200 tried
  };
  const Case cases[] = {
      {Curve(FitCurve(take_up)), {}},
      {Curve(FitCurve(supply)), {}},
      {Curve(FitCurve(take_up, {.start = kSP, .changes = to_ep})),
       {.start = kSP, .changes = to_ep}},
      // Readings where the time is exactly 60 M - 30 (1800 for M = 11, 1470
      // for M = 1), whose estimates land just above them.
      {{.a = 1.0 / 8, .b = 1.0 / 8000}, {}},
      {{.a = 1.0 / 49, .b = 0}, {}},
      // Up to the flat top of a supply curve that peaks at 1.3E+12, where the
      // estimate is two readings out.
      {{.a = 1.1, .b = -1.1 / 2.6e12}, {}, 11916666667.0 - 195},
  };
  for (const Case& c : cases) {
    const FittedCurve& curve = c.curve;
    for (double m = c.first_minutes; m <= c.first_minutes + 200; ++m) {
      const auto got = FirstReadingOnCurve(curve, m, c.speeds);
      if (std::holds_alternative<CurveRefusal>(got)) {
        // Only past the peak, and then for every M after.
        ASSERT_LT(curve.b, 0);
        EXPECT_LT(CurveWholeMinutes(CurveSeconds(curve, std::floor(CurvePeak(curve)), c.speeds)),
                  m);
        continue;
      }
      const double c_m = std::get<double>(got);
      EXPECT_GE(CurveWholeMinutes(CurveSeconds(curve, c_m, c.speeds)), m) << m;
      if (c_m > 1) {
        EXPECT_LT(CurveWholeMinutes(CurveSeconds(curve, c_m - 1, c.speeds)), m) << m;
      }
    }
  }
}

TEST(FittedCurve, RootMeanSquareDifference) {
  const KnownTime points[] = {{100, 103}, {200, 196}, {0, 0}};  // off by +3, -4 and 0
  EXPECT_DOUBLE_EQ(CurveRootMeanSquare({.a = 1, .b = 0}, points), std::sqrt(25.0 / 3));
  EXPECT_EQ(CurveRootMeanSquare({.a = 1, .b = 0}, {}), 0);
  const SpeedChange to_slp[] = {{100, kSLP}};  // 200 is at 100 + 3 x 100
  EXPECT_DOUBLE_EQ(CurveRootMeanSquare({.a = 1, .b = 0}, points, {.start = kSP, .changes = to_slp}),
                   std::sqrt((9 + 204.0 * 204) / 3));
}

// With each point left out: points on one curve move nothing; noisy ones
// move the minutes as far as the exact fits of the others say; a refit that
// falls is counted, not used.
TEST(FittedCurve, SpreadWithEachPointLeftOut) {
  const std::vector<double> readings = {7100, 9000};
  const auto on_curve = Known(PointsOf(1000, 0.04, {1200, 4000, 7100}));
  const FittedCurve exact = Curve(FitCurve(on_curve));
  const CurveSpread none = CurveSpreadLeavingOneOut(on_curve, {}, exact, readings);
  EXPECT_EQ(none.most_change, (std::vector<double>{0, 0}));
  EXPECT_EQ(none.unanswered, 0);

  const std::vector<WholePoint> noisy = {
      {500, 560000}, {1800, 2150000}, {3000, 3700000}, {4500, 6050000}, {7100, 9950000}};
  const FittedCurve fitted = Curve(FitCurve(Known(noisy)));
  std::vector<double> want(readings.size(), 0);
  for (std::size_t out = 0; out < noisy.size(); ++out) {
    std::vector<WholePoint> others = noisy;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(out));
    const std::optional<Exact> refit = ExactFit(others);
    ASSERT_TRUE(refit);
    for (std::size_t j = 0; j < readings.size(); ++j) {
      const double c = readings[j];
      const double moved = std::fabs(CurveWholeMinutes(refit->a * c + refit->b * c * c) -
                                     CurveWholeMinutes(CurveSeconds(fitted, c)));
      want[j] = std::max(want[j], moved);
    }
  }
  const CurveSpread spread = CurveSpreadLeavingOneOut(Known(noisy), {}, fitted, readings);
  EXPECT_EQ(spread.most_change, want);
  EXPECT_GT(want[1], 0);
  EXPECT_EQ(spread.unanswered, 0);

  // Without (1000, 600) the other two fall by their largest reading, and
  // without (2000, 1400) from the start: refused.
  const KnownTime held_up[] = {{1000, 600}, {1500, 1500}, {2000, 1400}};
  const double at_1500[] = {1500};
  EXPECT_EQ(CurveSpreadLeavingOneOut(held_up, {}, Curve(FitCurve(held_up)), at_1500).unanswered, 2);
  // Without (4000, 3600) the others peak at 3548, before the reading asked.
  const KnownTime peaking[] = {{1000, 900}, {2000, 1800}, {3000, 2000}, {4000, 3600}};
  const double at_3600[] = {3600};
  EXPECT_EQ(CurveSpreadLeavingOneOut(peaking, {}, Curve(FitCurve(peaking)), at_3600).unanswered, 1);
}

// FNV-1a over the bits of fits and times, in a fixed order, as amd64 gave
// them: the arm64 build (make test-arm64 runs the unit tests) must give the
// same digits.
TEST(FittedCurve, SameBitsOnEveryProcessor) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  auto add = [&](double x) {
    for (std::uint64_t bits = std::bit_cast<std::uint64_t>(x), i = 0; i < 8; ++i, bits >>= 8) {
      hash = (hash ^ (bits & 0xFF)) * 0x100000001B3u;
    }
  };
  const SpeedChange to_ep[] = {{2890, kEP}};
  for (Speeds speeds : {Speeds{}, Speeds{.start = kSP, .changes = to_ep}}) {
    for (std::int64_t noise : {0, 700, 9000}) {
      const auto points = Known(PointsOf(1170, 0.037, Spread(137, 611, 13), noise));
      const FittedCurve curve = Curve(FitCurve(points, speeds));
      add(curve.a);
      add(curve.b);
      add(CurveRootMeanSquare(curve, points, speeds));
      for (double c = 0; c < 12000; c += 97) add(CurveSeconds(curve, c, speeds));
      for (double m = 0; m < 240; m += 7)
        add(std::get<double>(FirstReadingOnCurve(curve, m, speeds)));
    }
  }
  EXPECT_EQ(hash, 0x8E0A0CD1432F1711u) << std::hex << hash;
}

}  // namespace
}  // namespace quillmere
