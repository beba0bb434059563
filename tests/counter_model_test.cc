#include "model/counter_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/tape_tables.h"
#include "model/winding.h"
#include "tests/tapes.h"
#include "tests/worked_examples.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

Single S(float f) { return Single::FromFloat(f); }

int Minutes(TapeType t, Speed s, Single entered, float reading) {
  return static_cast<int>(ConvertCounter(t, s, S(reading), Calibrate(t, s, entered)).ToFloat());
}

TEST(CounterModel, WorkedExamples) {
  for (const test::WorkedExample& c : test::kWorkedExamples) {
    // The table's own one-hour counter as Enter alone leaves it.
    const bool own = S(static_cast<float>(c.hour)) == DefaultHourCounter(c.t, c.s);
    const Single entered = own ? S(0) : S(static_cast<float>(c.hour));
    EXPECT_EQ(Minutes(c.t, c.s, entered, static_cast<float>(c.reading)), c.minutes)
        << TapeTypeLabel(c.t) << " " << SpeedLabel(c.s) << " " << c.hour << " " << c.reading;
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
// counter passes the limit or a pass changes nothing; gives the length wound.
float ReferenceLength(float start_radius, double limit) {
  volatile float volatile_thickness = 0.0005f, volatile_winding = 15.70795f;
  const float thickness = volatile_thickness, winding = volatile_winding;  // not folded
  float r = start_radius, l = 0, j = 1;
  while (j <= limit) {
    const float x = (thickness * 5.0f + r) * winding;
    const float next_l = x * 10.0f + l;
    const float next_r = thickness * 10.0f + r;
    const float next_j = j + 10.0f;
    if (next_j == j && next_r == r && next_l == l) break;
    l = next_l, r = next_r, j = next_j;
  }
  return l;
}

// The start radii by their bits and the lengths per minute as written, so
// that the reference does not read the tables it checks.
float ReferenceRadius(TapeType t) {
  return std::bit_cast<float>(t == kT60 ? 0x40400419u : 0x3FA00831u);
}

float ReferenceMinutes(float length, Speed s) {
  const float per_minute[] = {1950, 975, 650};
  return std::floor(length / per_minute[Index(s)] + 0.5f);
}

// Readings around the first stretches (L passes 2^27 at pass 17898 of
// T-60 and 18240 of T-120) and around J's first rounded step; the loop one
// pass at a time must give the same as the fast one.
TEST(CounterModel, MatchesThePlainLoopOverManyReadings) {
  for (TapeType t : {kT60, kT120}) {
    for (Speed s : {kSP, kEP, kSLP}) {
      for (float entered : {0.0f, 1000.0f}) {
        const Calibration calibration = Calibrate(t, s, S(entered));
        for (float reading : {1.0f, 2.0f, 9.0f, 10.0f, 11.0f, 12345.0f, 99999.0f, 178971.0f,
                              178981.0f, 182391.0f, 182401.0f, 1234567.0f, 16777211.0f}) {
          const float n = reading * calibration.scale_factor.ToFloat();
          const float length = ReferenceLength(ReferenceRadius(t), n);
          const float want = ReferenceMinutes(length, s);
          // The model's time is the quotient before its rounding, bit for bit.
          const float per_minute[] = {1950, 975, 650};
          EXPECT_EQ(ModelTime(t, s, S(reading), calibration).Bits(),
                    std::bit_cast<std::uint32_t>(length / per_minute[Index(s)]))
              << t << " " << s << " " << entered << " " << reading;
          EXPECT_EQ(ConvertCounter(t, s, S(reading), calibration).ToFloat(), want)
              << t << " " << s << " " << entered << " " << reading;
          if (reading < 2e6f) {
            EXPECT_EQ(ConvertCounterByBlocks(t, s, S(reading), calibration).ToFloat(), want)
                << t << " " << s << " " << entered << " " << reading;
          }
        }
      }
    }
  }
}

// The passes for a limit, at the ends of J's stretches of equal steps: 1, 11,
// ... 16777211 by 10; then 16777220 (a tie, to even) on by 10 to 33554430;
// 33554440 on by 8 (ties to the multiple of 8) to 2^27 - 8; 2^27 on by 16 to
// 2^28 - 16, after which J stays at 2^28.
TEST(CounterModel, PassCountsAtTheEndsOfTheCountersSteps) {
  struct Case {
    float limit;
    std::int64_t passes;
  };
  const Case cases[] = {
      {0, 0},
      {0.5f, 0},
      {1, 1},
      {10.5f, 1},
      {11, 2},
      {16777211, 1677722},
      {16777216, 1677722},
      {16777220, 1677723},
      {16777230, 1677724},
      {33554430, 3355444},
      {33554432, 3355444},
      {33554440, 3355445},
      {33554448, 3355446},
      {0x1p26f, 7549748},  // 3355445 + (2^26 - 33554440) / 8
      {0x1p27f - 8, 15938355},
      {0x1p27f, 15938356},
      {0x1p27f + 16, 15938357},
      {0x1p28f - 16, 24326963},  // 15938356 + (2^28 - 16 - 2^27) / 16
      {0x1p28f, kUntilSettled},
      {1e30f, kUntilSettled},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockPasses(S(c.limit)), c.passes) << c.limit;
}

// The winding after k passes, from the start and resumed from an earlier
// state, against the loop in plain binary32; through the first stretches.
TEST(CounterModel, WindingAfterAnyPassCount) {
  for (TapeType t : {kT60, kT120}) {
    volatile float volatile_thickness = 0.0005f, volatile_winding = 15.70795f;
    const float thickness = volatile_thickness, winding = volatile_winding;
    float r = ReferenceRadius(t), l = 0;
    Winding resumed{S(ReferenceRadius(t)), S(0)};
    std::int64_t resumed_at = 0;
    for (std::int64_t k = 1; k <= 60000; ++k) {
      l = (thickness * 5.0f + r) * winding * 10.0f + l;
      r = thickness * 10.0f + r;
      if (k % 97 != 0 && k % 1009 != 0 && (k < 17890 || k > 18250)) continue;
      const Winding want{S(r), S(l)};
      ASSERT_EQ(WindBlocks(t, k), want) << t << " " << k;
      ASSERT_EQ(WindBlocks(resumed, k - resumed_at), want) << t << " " << resumed_at << " " << k;
      resumed = want, resumed_at = k;
    }
  }
}

// The table of lengths is WindBlocks pass by pass, to its last element and
// no further; the converter gives ConvertCounter's minutes on both sides of
// the table's end, also with a scale factor that makes the limit fractional.
TEST(CounterModel, ConverterAgreesWithConvertCounter) {
  for (TapeType t : {kT60, kT120}) {
    const std::vector<Single> lengths = LengthsPassByPass(t);
    ASSERT_GT(lengths.size(), 17000u);
    for (std::size_t k = 0; k < lengths.size(); k += (k < 50 || k + 50 > lengths.size()) ? 1 : 89) {
      ASSERT_EQ(lengths[k], WindBlocks(t, static_cast<std::int64_t>(k)).length) << t << " " << k;
    }
    EXPECT_GE(WindBlocks(t, static_cast<std::int64_t>(lengths.size())).length, S(0x1p27f));
    for (Speed s : {kSP, kEP, kSLP}) {
      for (float entered : {0.0f, 700.0f, 99999.0f}) {
        const Calibration calibration = Calibrate(t, s, S(entered));
        const CounterConverter convert(t, s, calibration);
        std::vector<float> readings = {1, 2, 9, 10, 11, 12, 2110, 3e5f, 1e7f, 1e20f, 3e38f};
        // Each side of the table's last pass, whatever the scale factor.
        const float last =
            static_cast<float>(lengths.size() * 10) / calibration.scale_factor.ToFloat();
        for (float d = -30; d <= 30; ++d) readings.push_back(std::floor(last) + d);
        for (float c = 13; c < last; c += std::floor(last / 200)) readings.push_back(c);
        for (float c : readings) {
          ASSERT_EQ(convert(S(c)), ConvertCounter(t, s, S(c), calibration))
              << t << " " << s << " " << entered << " " << c;
        }
      }
    }
  }
}

// Limits of 2^28 and more were an endless loop: the counter sticks at 2^28.
// Now the loop stops at its fixed point (about 36 million passes), and every
// such reading gives the same minutes, also a product too large for a Single
// (35 digits or more). Both tape types reach the same fixed point.
TEST(CounterModel, LimitsBeyondTheCounterStopAtTheFixedPoint) {
  const float length =
      ReferenceLength(ReferenceRadius(kT60), std::numeric_limits<double>::infinity());
  EXPECT_EQ(length,
            ReferenceLength(ReferenceRadius(kT120), std::numeric_limits<double>::infinity()));
  EXPECT_EQ(length, 0x1p49f);
  // The minutes at the fixed point, for SP, EP or LP and SLP.
  EXPECT_EQ(ReferenceMinutes(length, kSP), 288692273152.0f);
  EXPECT_EQ(ReferenceMinutes(length, kEP), 577384546304.0f);
  EXPECT_EQ(ReferenceMinutes(length, kSLP), 866076852224.0f);

  const Calibration factor2 = Calibrate(kT60, kSP, S(1055));
  ASSERT_EQ(factor2.scale_factor, S(2));
  EXPECT_EQ(ConvertCounter(kT60, kSP, S(0x1p28f), Calibrate(kT60, kSP, S(0))).ToFloat(),
            ReferenceMinutes(length, kSP));
  EXPECT_EQ(ConvertCounter(kT120, kSLP, S(3e8f), Calibrate(kT120, kSLP, S(0))).ToFloat(),
            ReferenceMinutes(length, kSLP));
  EXPECT_EQ(ConvertCounter(kT60, kEP, S(1e38f), Calibrate(kT60, kEP, S(565))).ToFloat(),
            ReferenceMinutes(length, kEP));  // 1e38 x 2 overflows
  EXPECT_EQ(ConvertCounterByBlocks(kT60, kEP, S(1e38f), Calibrate(kT60, kEP, S(565))).ToFloat(),
            ReferenceMinutes(length, kEP));
  // Just below 2^28 the loop still ends by its own test, a little short.
  EXPECT_LT(ConvertCounter(kT60, kSP, S(std::nextafter(0x1p28f, 0.0f)), Calibrate(kT60, kSP, S(0)))
                .ToFloat(),
            ReferenceMinutes(length, kSP));
}

TEST(CounterModel, TablesAndLabels) {
  EXPECT_EQ(TapeTypeLabel(kT60), "T-60");
  EXPECT_EQ(TapeTypeLabel(kT120), "T-120");
  EXPECT_EQ(TapeTypeLabel(TapeType::kT180), "T-180");
  EXPECT_EQ(SpeedLabel(kSP), "SP");
  EXPECT_EQ(SpeedLabel(kEP), "EP or LP");
  EXPECT_EQ(SpeedLabel(kSLP), "SLP");
  EXPECT_EQ(DefaultHourCounter(kT60, kSLP), S(770));
  EXPECT_EQ(DefaultHourCounter(kT120, kSLP), S(1523));
  EXPECT_EQ(DefaultHourCounter(TapeType::kT180, kEP), S(0));
}

// Every constant of the tables by its bits, worked out apart from the
// compiler: the binary32 nearest each decimal, and the whole numbers exactly.
// A radius two units off in its last place changes no reading's minutes, so
// only its bits can show it.
TEST(TapeTables, EveryConstantByItsBits) {
  EXPECT_EQ(StartRadius[0].Bits(), 0x40400419u);  // 3.00025 as 3.0002501010894775390625
  EXPECT_EQ(StartRadius[1].Bits(), 0x3FA00831u);  // 1.25025 as 1.25024998188018798828125
  EXPECT_EQ(Thickness.Bits(), 0x3A03126Fu);       // 0.0005 as 0.00050000002374872565...
  EXPECT_EQ(kWindingFactor.Bits(), 0x417B53C3u);  // 15.70795 as 15.70794963836669921875
  // Half a block of thickness: two roundings, not the decimal 0.0025.
  EXPECT_EQ((Thickness * S(5)).Bits(), 0x3B23D70Bu);

  const std::uint32_t per_minute[kSpeeds] = {0x44F3C000, 0x4473C000, 0x44228000};  // 1950 975 650
  const std::uint32_t hour_marks[kTapeTypes][kSpeeds] = {
      {0x4503E000, 0x448D4000, 0x44408000},  // 2110 1130 770
      {0x455AC000, 0x45034000, 0x44BE6000},  // 3500 2100 1523
      {0, 0, 0},
  };
  for (int s = 1; s <= kSpeeds; ++s) {
    EXPECT_EQ(LengthPerMinute[s - 1].Bits(), per_minute[s - 1]) << s;
    for (int t = 1; t <= kTapeTypes; ++t) {
      EXPECT_EQ(HourMarkTable[t - 1][s - 1].Bits(), hour_marks[t - 1][s - 1]) << t << " " << s;
    }
  }
}

}  // namespace
}  // namespace quillmere
