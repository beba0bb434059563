#include "answers/hour_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "answers/clock_time.h"
#include "console/number_text.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

constexpr U128 kMostHour = (U128(1) << 70);  // near the prompt's 21 digits

Single S(float f) { return Single::FromFloat(f); }

Single TimeAt(TapeType t, Speed s, U128 reading, std::uint64_t hour) {
  return ModelTime(t, s, S(static_cast<float>(reading)),
                   Calibrate(t, s, S(static_cast<float>(hour))));
}

// The sum of squares in exact integers, units of 2^-40 s, from the time's
// own significand and exponent: independent of the fit's scaled doubles.
U128 ExactSum(TapeType t, Speed s, const std::vector<KnownPoint>& points, std::uint64_t hour) {
  U128 sum = 0;
  for (const KnownPoint& p : points) {
    int e = 0;
    const double f = std::frexp(static_cast<double>(TimeAt(t, s, p.reading, hour).ToFloat()), &e);
    const auto m = static_cast<__int128>(std::ldexp(f, 24));  // q = m 2^(e - 24)
    const __int128 d = 60 * m * (__int128(1) << (e - 24 + 40)) - p.seconds * (__int128(1) << 40);
    sum += static_cast<U128>(d < 0 ? -d : d) * static_cast<U128>(d < 0 ? -d : d);
  }
  return sum;
}

// Every H from 1 to `most`, one at a time; the first of the least sums.
std::uint64_t BruteForce(TapeType t, Speed s, const std::vector<KnownPoint>& points,
                         std::uint64_t most) {
  std::uint64_t best = 1;
  U128 least = ExactSum(t, s, points, 1);
  for (std::uint64_t h = 2; h <= most; ++h) {
    const U128 sum = ExactSum(t, s, points, h);
    if (sum < least) least = sum, best = h;
  }
  return best;
}

// The least and the greatest of the brute force's H with each point left out in turn.
std::pair<std::uint64_t, std::uint64_t> LeftOutInTurn(TapeType t, Speed s,
                                                      const std::vector<KnownPoint>& points) {
  std::uint64_t lowest = ~0ull, highest = 0;
  for (std::size_t out = 0; out < points.size(); ++out) {
    std::vector<KnownPoint> others = points;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(out));
    const std::uint64_t h = BruteForce(t, s, others, 20000);
    lowest = std::min(lowest, h), highest = std::max(highest, h);
  }
  return {lowest, highest};
}

HourFit Fit(TapeType t, Speed s, const std::vector<KnownPoint>& points) {
  auto fit = FitHour(t, s, points, kMostHour);
  if (const std::string* refusal = std::get_if<std::string>(&fit)) ADD_FAILURE() << *refusal;
  return std::get<HourFit>(fit);
}

std::uint64_t H(const HourFit& fit) { return static_cast<std::uint64_t>(fit.hour); }

TEST(HourFit, ThreeSpreadPointsGiveTheirTable) {
  const std::vector<KnownPoint> points = {{1000, 740}, {3300, 3340}, {5000, 6090}};
  const HourFit fit = Fit(kT120, kSP, points);
  EXPECT_EQ(H(fit), 3479u);
  EXPECT_EQ(H(fit), BruteForce(kT120, kSP, points, 20000));
  const std::vector<FitRow> rows = {
      {1000, 740000, 733574, -64}, {3300, 3340000, 3338034, -20}, {5000, 6090000, 6096642, 66}};
  EXPECT_EQ(fit.rows, rows);
  for (const FitRow& row : rows) {  // the model's own time, to the millisecond
    EXPECT_EQ(row.model_ms, ModelMilliseconds(TimeAt(kT120, kSP, row.reading, 3479)));
  }
  EXPECT_NEAR(fit.rms_seconds, std::sqrt((6.426 * 6.426 + 1.966 * 1.966 + 6.642 * 6.642) / 3),
              0.001);
  ASSERT_TRUE(fit.spread.has_value());
  // Left out in turn, the points give 3478 to 3479, as the brute force
  // says; neither end moves a minute anywhere.
  EXPECT_EQ(*fit.spread, (FitSpread{3478, 3479, 5000, 0, 5558, 0}));
  const auto [lowest, highest] = LeftOutInTurn(kT120, kSP, points);
  EXPECT_EQ(lowest, 3478u);
  EXPECT_EQ(highest, 3479u);
  EXPECT_FALSE(fit.extrapolated);
}

// Times made by the model itself at H = 3400: the fit finds an H that gives
// those very times back, to the second they were written in.
TEST(HourFit, PointsFromTheModelComeBackFromItsFit) {
  std::vector<KnownPoint> points;
  for (U128 reading : {U128(500), U128(2000), U128(4000), U128(5400)}) {
    const std::int64_t ms = ModelMilliseconds(TimeAt(kT120, kSP, reading, 3400));
    points.push_back({reading, (ms + 500) / 1000});
  }
  const HourFit fit = Fit(kT120, kSP, points);
  EXPECT_EQ(H(fit), BruteForce(kT120, kSP, points, 20000));
  EXPECT_LE(fit.rms_seconds, 0.5);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ((fit.rows[i].model_ms + 500) / 1000, points[i].seconds) << i;
  }
  // The spread: a point left out barely moves the fit.
  ASSERT_TRUE(fit.spread.has_value());
  EXPECT_LE(fit.spread->lowest_hour, fit.hour);
  EXPECT_GE(fit.spread->highest_hour, fit.hour);
  EXPECT_LE(fit.spread->highest_hour - fit.spread->lowest_hour, 10u);
}

// Three points early on the tape, a little off: the answers at its end
// could move by minutes, and the spread says by how many.
TEST(HourFit, EarlyPointsSpreadFarAtTheEnd) {
  const std::vector<KnownPoint> points = {{300, 230}, {600, 420}, {900, 650}};
  const HourFit fit = Fit(kT120, kSP, points);
  EXPECT_EQ(H(fit), BruteForce(kT120, kSP, points, 20000));
  EXPECT_TRUE(fit.extrapolated);
  const auto [lowest, highest] = LeftOutInTurn(kT120, kSP, points);
  auto minutes = [](U128 reading, std::uint64_t hour) {
    return static_cast<int>(ConvertCounter(kT120, kSP, S(static_cast<float>(reading)),
                                           Calibrate(kT120, kSP, S(static_cast<float>(hour))))
                                .ToFloat());
  };
  ASSERT_TRUE(fit.spread.has_value());
  const FitSpread& spread = *fit.spread;
  EXPECT_EQ(spread.lowest_hour, lowest);
  EXPECT_EQ(spread.highest_hour, highest);
  EXPECT_EQ(spread.top_reading, 900u);
  EXPECT_EQ(minutes(spread.end_reading, H(fit)), 120);
  EXPECT_LT(minutes(spread.end_reading - 1, H(fit)), 120);
  auto change = [&](U128 reading) {
    return std::max(std::abs(minutes(reading, lowest) - minutes(reading, H(fit))),
                    std::abs(minutes(reading, highest) - minutes(reading, H(fit))));
  };
  EXPECT_EQ(spread.top_change, change(900));
  EXPECT_EQ(spread.end_change, change(spread.end_reading));
  EXPECT_GE(spread.end_change, 2);  // the point of showing it
}

TEST(HourFit, OnePointAndTiesGoToTheSmallestHour) {
  // One point: the brute force's best, and no spread.
  const std::vector<KnownPoint> one = {{1000, 740}};
  const HourFit fit = Fit(kT120, kSP, one);
  EXPECT_EQ(H(fit), BruteForce(kT120, kSP, one, 20000));
  EXPECT_FALSE(fit.spread.has_value());
  EXPECT_TRUE(fit.extrapolated);
  // Reading 0 is the tape's start under every H: all tie, and 1 wins.
  EXPECT_EQ(H(Fit(kT120, kSP, {{0, 0}})), 1u);
  // Reading 5 at 0:00 is met exactly by every H that leaves 5 F below one
  // step: from 17501 on (3500 / 17500 x 5 is 1 exactly, one block).
  EXPECT_EQ(H(Fit(kT120, kSP, {{5, 0}})), 17501u);
  // Far out: the search covers H beyond 2^24, where digits round to Singles.
  const std::vector<KnownPoint> far = {{100000000, 60}};
  EXPECT_GT(H(Fit(kT120, kSP, far)), 1u << 24);
}

TEST(HourFit, RefusesWhatCannotBeFitted) {
  struct Case {
    std::vector<KnownPoint> points;
    std::string_view message;
  };
  const Case cases[] = {
      {{}, "no known points: give them as READING=TIME, as 1000=0:12:20"},
      {{{1000, 740}, {9000, 7201}}, "reading 9000: 2:00:01 is past the tape's length, 2:00:00"},
      {{{1000, 740}, {2000, 1500}, {1000, 741}},
       "reading 1000 is given two times, 0:12:20 and 0:12:21"},
      {{{U128(10000000000000000000u) * 10000000000000000000u, 60}},  // 10^38
       "no one-hour reading brings the model within weeks of these points"},
  };
  for (const Case& c : cases) {
    const auto fit = FitHour(kT120, kSP, c.points, kMostHour);
    ASSERT_TRUE(std::holds_alternative<std::string>(fit)) << c.message;
    EXPECT_EQ(std::get<std::string>(fit), c.message);
  }
  // The same time twice is one point given twice, and 2:00:00 is the tape's end.
  EXPECT_TRUE(std::holds_alternative<HourFit>(FitHour(
      kT120, kSP, std::vector<KnownPoint>{{1000, 740}, {1000, 740}, {9000, 7200}}, kMostHour)));
}

// Known times with milliseconds, on a tape recorded at SP to 2890 and at
// SLP after: the fit is still exact least squares, here against every H
// tried in turn, summed exactly in units of 2^-30 ms from each time's
// significand.
TEST(HourFit, MillisecondsAndSpeedChangesFitExactly) {
  const SpeedChange changes[] = {{2890, kSLP}};
  const Speeds speeds{.start = kSP, .changes = changes};
  const std::vector<KnownPoint> points = {
      {1000, 740, 250}, {2890, 2770, 999}, {4000, 6950, 1}, {5000, 11000, 500}};
  auto exact_sum = [&](std::uint64_t hour) {
    U128 sum = 0;
    const Calibration calibration = Calibrate(kT120, kSP, S(static_cast<float>(hour)));
    for (const KnownPoint& p : points) {
      const Single q =
          ModelTimeAcross(kT120, S(static_cast<float>(p.reading)), calibration, speeds);
      int e = 0;
      const double f = std::frexp(static_cast<double>(q.ToFloat()), &e);
      const auto m = static_cast<__int128>(std::ldexp(f, 24));  // q = m 2^(e - 24)
      const __int128 d = 60000 * m * (__int128(1) << (e - 24 + 30)) -
                         (p.seconds * 1000 + p.milliseconds) * (__int128(1) << 30);
      sum += static_cast<U128>(d < 0 ? -d : d) * static_cast<U128>(d < 0 ? -d : d);
    }
    return sum;
  };
  std::uint64_t best = 1;
  for (std::uint64_t h = 2; h <= 8000; ++h) {
    if (exact_sum(h) < exact_sum(best)) best = h;
  }
  const auto fit = FitHour(kT120, kSP, points, 8000, changes);
  ASSERT_TRUE(std::holds_alternative<HourFit>(fit));
  EXPECT_EQ(static_cast<std::uint64_t>(std::get<HourFit>(fit).hour), best);
  EXPECT_EQ(std::get<HourFit>(fit).rows[0].known_ms, 740250);
  // At one speed the tape holds no more than 2 hours: 3:03:20 is past it.
  EXPECT_TRUE(std::holds_alternative<std::string>(FitHour(kT120, kSP, points, 8000)));
}

TEST(HourFit, ReadsKnownPoints) {
  EXPECT_EQ(std::get<KnownPoint>(ReadKnownPoint("1000=0:12:20")), (KnownPoint{1000, 740}));
  EXPECT_EQ(std::get<KnownPoint>(ReadKnownPoint("0=0")), (KnownPoint{0, 0}));
  EXPECT_EQ(std::get<KnownPoint>(ReadKnownPoint("5000=101:30")), (KnownPoint{5000, 6090}));
  EXPECT_EQ(std::get<KnownPoint>(ReadKnownPoint("5000=1:41:30.05")), (KnownPoint{5000, 6090, 50}));
  for (std::string_view refused :
       {"1000", "=1:00", "x=1:00", "1000=", "1000=1:75", "1000=1.5", "-5=1:00", "1000=1:00=2"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ReadKnownPoint(refused))) << refused;
  }
}

// The first reading elsewhere with at least as much tape before it.
TEST(HourFit, ReadingsOnAnotherRecorder) {
  const Tape mine = BuiltInTape(kT120, kSLP, Calibrate(kT120, kSLP, S(1523)));
  for (float hour : {1523.0f, 3046.0f, 700.0f}) {
    const Calibration other = Calibrate(kT120, kSLP, S(hour));
    for (float reading : {0.0f, 1.0f, 11.0f, 1000.0f, 1005.0f, 4567.0f}) {
      const Single wanted = ModelTime(kT120, kSLP, S(reading), mine.calibration);
      const std::optional<U128> there = ReadingOnOtherRecorder(mine, S(reading), other);
      ASSERT_TRUE(there.has_value());
      const auto c = static_cast<float>(*there);
      EXPECT_GE(ModelTime(kT120, kSLP, S(c), other), wanted) << hour << " " << reading;
      if (c > 0) {
        EXPECT_LT(ModelTime(kT120, kSLP, S(c - 1), other), wanted) << hour << " " << reading;
      }
    }
  }
  // Readings where the time may stay put from one pass to the next (some
  // in 13 from 1.3E+08 at SLP), past the loop's fixed point, and far past it, on
  // recorders that count far faster and far slower: the answer is checked
  // against the model's times at it and at the reading before it.
  for (const char* hour : {"1523", "1", "3", "99999", "123456789012345"}) {
    const Calibration other = Calibrate(kT120, kSLP, *CheckedDigitsToSingle(hour));
    std::vector<std::string> readings = {"268435440", "268435456", "300000000",
                                         "1000000000000000000000000000000"};
    for (int i = 0; i < 300; ++i) readings.push_back(std::to_string(130'000'000 + i * 459'217));
    for (const std::string& reading : readings) {
      const Single c = *CheckedDigitsToSingle(reading);
      const Single wanted = ModelTime(kT120, kSLP, c, mine.calibration);
      const std::optional<U128> there = ReadingOnOtherRecorder(mine, c, other);
      ASSERT_TRUE(there.has_value()) << hour << " " << reading;
      EXPECT_GE(ModelTime(kT120, kSLP, *ReadingValue(*there), other), wanted)
          << hour << " " << reading;
      EXPECT_LT(ModelTime(kT120, kSLP, *ReadingValue(*there - 1), other), wanted)
          << hour << " " << reading;
    }
  }
  // What the search relies on for readings past the fixed point: the time
  // of the largest limit whose loop ends is below the settled time.
  for (TapeType t : kModelledTypes) {
    for (Speed s : kAllSpeeds) {
      const Calibration one = Calibrate(t, s, Single());
      EXPECT_LT(ModelTime(t, s, S(268435440), one), ModelTime(t, s, S(268435456), one)) << t << s;
    }
  }
  // Same recorder: the first reading of the same block.
  EXPECT_EQ(ReadingOnOtherRecorder(mine, S(1005), mine.calibration), U128(1001));
}

}  // namespace
}  // namespace quillmere
