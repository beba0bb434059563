#include "model/speed_change.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/counter_model.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

Single S(float f) { return Single::FromFloat(f); }

// The block loop in plain binary32, one pass at a time, with the tables'
// values written out (start radii by their bits): the length L for a limit.
float PlainLength(TapeType t, float limit) {
  volatile float volatile_thickness = 0.0005f, volatile_winding = 15.70795f;
  const float thickness = volatile_thickness, winding = volatile_winding;  // not folded
  float r = std::bit_cast<float>(t == kT60 ? 0x40400419u : 0x3FA00831u), l = 0;
  for (float j = 1; j <= limit; j = j + 10.0f) {
    l = (thickness * 5.0f + r) * winding * 10.0f + l;
    r = thickness * 10.0f + r;
  }
  return l;
}

// The sections' quotients as the model's steps have them, in plain binary32:
// q_k = (L(C_k F) - L(C_(k-1) F)) / per_minute[s_k], added in order, the last
// section ending at the reading; then the minutes, rounded half up.
struct Plain {
  float time;
  float minutes;
};
Plain PlainAcross(TapeType t, float factor, Speed start, const std::vector<SpeedChange>& changes,
                  float reading) {
  const float per_minute[] = {1950, 975, 650};
  float time = 0, before = 0;
  Speed speed = start;
  for (const SpeedChange& change : changes) {
    if (reading <= change.reading) break;
    const float length = PlainLength(t, static_cast<float>(change.reading) * factor);
    time = time + (length - before) / per_minute[Index(speed)];
    before = length;
    speed = change.speed;
  }
  time = time + (PlainLength(t, reading * factor) - before) / per_minute[Index(speed)];
  return {time, std::floor(time + 0.5f)};
}

// The built-in model with no change before the reading is the model itself,
// bit for bit: every tape, speed and calibration, readings from 0 to the
// loop's fixed point, and changes that come at or after the reading.
TEST(SpeedChange, WithoutAChangeBeforeTheReadingTheModelIsUnchanged) {
  for (TapeType t : {kT60, kT120}) {
    for (Speed s : {kSP, kEP, kSLP}) {
      for (float entered : {0.0f, 700.0f, 3479.0f}) {
        const Calibration calibration = Calibrate(t, s, S(entered));
        std::vector<float> readings = {0, 1, 10, 11, 2110, 2890, 3500, 1e6f, 3e8f, 1e20f};
        for (float c = 3; c < 12000; c += 37) readings.push_back(c);
        for (float c : readings) {
          const SpeedChange at[] = {{c, kEP}}, after[] = {{c * 2 + 1, kSLP}, {c * 4 + 2, kSP}};
          for (std::span<const SpeedChange> changes :
               {std::span<const SpeedChange>(), std::span<const SpeedChange>(at),
                std::span<const SpeedChange>(after)}) {
            const Speeds speeds{.start = s, .changes = changes};
            ASSERT_EQ(ModelTimeAcross(t, S(c), calibration, speeds).Bits(),
                      ModelTime(t, s, S(c), calibration).Bits())
                << t << " " << s << " " << entered << " " << c << " " << changes.size();
            ASSERT_EQ(ConvertCounterAcross(t, S(c), calibration, speeds),
                      ConvertCounter(t, s, S(c), calibration))
                << t << " " << s << " " << entered << " " << c << " " << changes.size();
          }
        }
      }
    }
  }
}

// Across changes: each section's length over its own speed's length per
// minute, the sections added in order, against the plain loop. The change
// point is still at the old speed; the next reading is at the new one.
TEST(SpeedChange, SectionsAddTheirOwnSpeedsQuotients) {
  struct Case {
    TapeType t;
    float entered;  // the one-hour reading at the start speed; 0 for the table's
    Speed start;
    std::vector<SpeedChange> changes;
    std::vector<float> readings;
  };
  const Case cases[] = {
      // SP to 2890, then EP: the worked example.
      {kT120, 0, kSP, {{2890, kEP}}, {1, 2889, 2890, 2891, 2900, 2901, 4000, 6311, 9000}},
      {kT120, 3479, kSP, {{2890, kEP}}, {2890, 2891, 5000, 8000}},
      // To a faster speed, and through all three.
      {kT60, 0, kSLP, {{400, kSP}}, {399, 400, 401, 1500, 2500}},
      {kT120, 0, kSP, {{1000, kEP}, {2000, kSLP}}, {999, 1000, 1001, 1999, 2000, 2001, 5000}},
      {kT60, 1000, kEP, {{10, kSP}, {11, kSLP}, {3000, kEP}}, {10, 11, 12, 21, 2999, 3001, 4000}},
  };
  for (const Case& c : cases) {
    const Calibration calibration = Calibrate(c.t, c.start, S(c.entered));
    const Speeds speeds{.start = c.start, .changes = c.changes};
    for (float reading : c.readings) {
      const Plain want =
          PlainAcross(c.t, calibration.scale_factor.ToFloat(), c.start, c.changes, reading);
      EXPECT_EQ(ModelTimeAcross(c.t, S(reading), calibration, speeds).ToFloat(), want.time)
          << c.t << " " << c.start << " " << reading;
      EXPECT_EQ(ConvertCounterAcross(c.t, S(reading), calibration, speeds).ToFloat(), want.minutes)
          << c.t << " " << c.start << " " << reading;
    }
  }
  // After the change the tape holds twice the time it would at SP: EP's
  // length per minute is exactly half of SP's, so only roundings differ.
  const Calibration table = Calibrate(kT120, kSP, S(0));
  const SpeedChange to_ep[] = {{2890, kEP}};
  const Speeds worked{.start = kSP, .changes = to_ep};
  const float sp_rest = ModelTime(kT120, kSP, S(6000), table).ToFloat() -
                        ModelTime(kT120, kSP, S(2890), table).ToFloat();
  EXPECT_NEAR(ModelTimeAcross(kT120, S(6000), table, worked).ToFloat(),
              ModelTime(kT120, kSP, S(2890), table).ToFloat() + 2 * sp_rest, 1e-3);
}

// A curve's two terms across changes, exact in whole numbers: each section
// from B to E adds (E - B) and (E^2 - B^2), times its speed over the start's.
TEST(SpeedChange, CurveTermsScaleEachSectionBySpeedRatio) {
  struct Case {
    Speed start;
    std::vector<SpeedChange> changes;
    double reading, linear, quadratic;
  };
  const Case cases[] = {
      {kSP, {}, 0, 0, 0},
      {kSP, {}, 300, 300, 90000},
      {kSLP, {}, 0x1p30 + 1, 0x1p30 + 1, (0x1p30 + 1) * (0x1p30 + 1)},  // C x C, rounded once
      {kSP, {{100, kEP}}, 100, 100, 10000},                             // at the change: old speed
      {kSP, {{100, kEP}}, 300, 100 + 2 * 200, 10000 + 2 * 80000},
      {kEP, {{100, kSP}}, 300, 100 + 200 / 2, 10000 + 80000 / 2},
      {kSLP, {{300, kEP}}, 600, 300 + 300 * 2 / 3, 90000 + 270000 * 2 / 3},
      {kSP, {{100, kEP}, {200, kSLP}}, 250, 100 + 2 * 100 + 3 * 50, 10000 + 2 * 30000 + 3 * 22500},
      {kSP, {{100, kEP}, {200, kSLP}}, 150, 100 + 2 * 50, 10000 + 2 * 12500},
  };
  for (const Case& c : cases) {
    const CurveTerms terms = CurveTermsAt(c.reading, {.start = c.start, .changes = c.changes});
    EXPECT_EQ(terms.linear, c.linear) << c.start << " " << c.reading;
    EXPECT_EQ(terms.quadratic, c.quadratic) << c.start << " " << c.reading;
  }
}

}  // namespace
}  // namespace quillmere
