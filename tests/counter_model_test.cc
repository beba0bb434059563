#include "model/counter_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/tape_tables.h"

namespace quillmere {
namespace {

Single S(float f) { return Single::FromFloat(f); }

constexpr int kT60 = 1, kT120 = 2;
constexpr int kSP = 1, kEP = 2, kSLP = 3;

int Minutes(int t, int s, Single entered, float reading) {
  return static_cast<int>(ConvertCounter(t, s, Calibrate(t, s, entered), S(reading)).ToFloat());
}

TEST(CounterModel, WorkedExamplesWithTheDefaultCalibration) {
  struct Case { int t, s; float reading; int minutes; };
  const Case cases[] = {
      {kT60, kSP, 2110, 60}, {kT60, kSP, 1, 0},     {kT60, kSP, 10, 0},
      {kT60, kSP, 11, 0},    {kT60, kSP, 100, 2},   {kT60, kSP, 500, 13},
      {kT60, kSP, 999, 26},  {kT60, kEP, 1130, 60},
      {kT60, kSLP, 770, 59},  // not 60: the roundings decide
      {kT60, kSLP, 250, 19},
      {kT120, kSP, 3500, 60}, {kT120, kSP, 999, 12}, {kT120, kEP, 2100, 60},
      {kT120, kSLP, 1523, 60}, {kT120, kSLP, 11, 1}, {kT120, kSLP, 999, 36},
      // One block for 1 to 10, two from 11: the last block is counted whole.
      {kT120, kSLP, 10, 0},  {kT120, kSLP, 20, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Minutes(c.t, c.s, S(0), c.reading), c.minutes)
        << TapeTypeLabel(c.t) << " " << SpeedLabel(c.s) << " " << c.reading;
  }
}

TEST(CounterModel, CalibrationFromTheOneHourReading) {
  const Calibration ep700 = Calibrate(kT120, kEP, S(700));
  EXPECT_EQ(ep700, (Calibration{.scale_factor = S(3), .hour_counter = S(700)}));
  EXPECT_EQ(Minutes(kT120, kEP, S(700), 700), 60);
  EXPECT_EQ(Minutes(kT120, kEP, S(700), 350), 26);
  EXPECT_EQ(Minutes(kT120, kEP, S(700), 5), 0);

  // Accepting the default and typing it give the same calibration.
  EXPECT_EQ(Calibrate(kT60, kSP, S(0)), Calibrate(kT60, kSP, S(2110)));
  EXPECT_EQ(Calibrate(kT60, kSP, S(0)),
            (Calibration{.scale_factor = S(1), .hour_counter = S(2110)}));
  // A factor that is not a whole number is one rounded division.
  EXPECT_EQ(Calibrate(kT60, kSLP, S(3)).scale_factor, S(770.0f / 3.0f));
}

// The model's loop written out in plain binary32, run until the block
// counter passes the limit or a pass changes nothing.
float ReferenceMinutes(float start_radius, float length_per_minute, double limit) {
  volatile float thickness = 0.0005f, winding = 15.70795f;  // not folded, not fused
  float r = start_radius, l = 0, j = 1;
  while (j <= limit) {
    const float x = (thickness * 5.0f + r) * winding;
    const float next_l = x * 10.0f + l;
    const float next_r = thickness * 10.0f + r;
    const float next_j = j + 10.0f;
    if (next_j == j && next_r == r && next_l == l) break;
    l = next_l, r = next_r, j = next_j;
  }
  return std::floor(l / length_per_minute + 0.5f);
}

TEST(CounterModel, MatchesThePlainLoopOverManyReadings) {
  for (int t : {kT60, kT120}) {
    for (int s : {kSP, kEP, kSLP}) {
      const Calibration calibration = Calibrate(t, s, S(0));
      for (float reading : {1.0f, 2.0f, 9.0f, 10.0f, 11.0f, 12345.0f, 99999.0f, 1234567.0f}) {
        EXPECT_EQ(ConvertCounter(t, s, calibration, S(reading)).ToFloat(),
                  ReferenceMinutes(StartRadius[t - 1].ToFloat(),
                                   LengthPerMinute[s - 1].ToFloat(), reading))
            << t << " " << s << " " << reading;
      }
    }
  }
}

// Limits of 2^28 and more were an endless loop: the counter sticks at 2^28.
// Now the loop stops at its fixed point, and every such reading gives the
// same minutes, also a product too large for a Single (35 digits or more).
TEST(CounterModel, LimitsBeyondTheCounterStopAtTheFixedPoint) {
  const Single two28 = S(0x1p28f);
  const Single just_below = S(std::nextafter(0x1p28f, 0.0f));
  const Single huge = S(1e36f);  // C x F overflows when F > 1
  for (int t : {kT60, kT120}) {
    for (int s : {kSP, kEP, kSLP}) {
      const Calibration factor2 = Calibrate(t, s, DefaultHourCounter(t, s) / S(2));
      ASSERT_EQ(factor2.scale_factor, S(2));
      const Single at_limit = ConvertCounter(t, s, Calibrate(t, s, S(0)), two28);
      EXPECT_EQ(ConvertCounter(t, s, factor2, S(300000000)), at_limit);
      EXPECT_EQ(ConvertCounter(t, s, factor2, huge), at_limit);  // the product overflows
      EXPECT_EQ(at_limit.ToFloat(), ReferenceMinutes(StartRadius[t - 1].ToFloat(),
                                                     LengthPerMinute[s - 1].ToFloat(),
                                                     std::numeric_limits<double>::infinity()));
      EXPECT_LE(ConvertCounter(t, s, Calibrate(t, s, S(0)), just_below), at_limit);
    }
  }
}

TEST(CounterModel, TablesAndLabels) {
  EXPECT_EQ(TapeTypeLabel(1), "T-60");
  EXPECT_EQ(TapeTypeLabel(2), "T-120");
  EXPECT_EQ(TapeTypeLabel(3), "T-180");
  EXPECT_EQ(SpeedLabel(1), "SP");
  EXPECT_EQ(SpeedLabel(2), "EP or LP");
  EXPECT_EQ(SpeedLabel(3), "SLP");
  EXPECT_EQ(DefaultHourCounter(1, 3), S(770));
  EXPECT_EQ(DefaultHourCounter(2, 3), S(1523));
  EXPECT_EQ(DefaultHourCounter(3, 2), S(0));
  EXPECT_EQ(Thickness.Bits(), 0x3A03126Fu);
  EXPECT_EQ(kWindingFactor.Bits(), 0x417B53C3u);
}

}  // namespace
}  // namespace quillmere
