#include "answers/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/number_text.h"
#include "model/counter_model.h"
#include "tests/tapes.h"
#include "tests/worked_examples.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

Single S(float f) { return Single::FromFloat(f); }

Tape MakeTape(TapeType t, Speed s, float hour = 0) {
  return BuiltInTape(t, s, Calibrate(t, s, S(hour)));
}

// The forward conversion of a whole reading below 2^64, its digits taken as
// the screen takes them: the model alone, nothing of the search.
Single Forward(const Tape& tape, std::uint64_t reading) {
  return ConvertCounter(tape.type, tape.speed, DigitsToSingle(std::to_string(reading)),
                        tape.calibration);
}
std::uint64_t ForwardCount(const Tape& tape, std::uint64_t reading) {
  return static_cast<std::uint64_t>(Forward(tape, reading).ToFloat());
}

std::string Text(U128 n) { return CountText(n); }

TEST(Answers, CountTextAndParseCountAreExact) {
  EXPECT_EQ(Text(0), "0");
  EXPECT_EQ(Text(2110), "2110");
  EXPECT_EQ(Text(U128(1) << 127), "170141183460469231731687303715884105728");
  EXPECT_EQ(Text(~U128(0)), "340282366920938463463374607431768211455");
  struct Case {
    std::string_view text;
    std::optional<U128> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"0045", 45},
      {"18446744073709551616", U128(1) << 64},  // past 64 bits
      {"340282366920938463463374607431768211455", ~U128(0)},
      {"340282366920938463463374607431768211456", std::nullopt},   // 2^128
      {"999999999999999999999999999999999999999", std::nullopt},   // 39 digits, too large
      {"0000000000000000000000000000000000000012", std::nullopt},  // 40 digits
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"+1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCount(c.text), c.value) << c.text;
}

TEST(Answers, TapeLengthByTypeAndSpeed) {
  const int expected[2][3] = {{60, 120, 180}, {120, 240, 360}};
  for (TapeType t : kModelledTypes) {
    for (Speed s : kAllSpeeds) {
      EXPECT_EQ(TapeLength(MakeTape(t, s)), expected[Index(t)][Index(s)]);
    }
  }
}

TEST(Answers, MinutesBeforeTheWorkedReadings) {
  for (const test::WorkedExample& c : test::kWorkedExamples) {
    EXPECT_EQ(MinutesBefore(MakeTape(c.t, c.s, static_cast<float>(c.hour)),
                            S(static_cast<float>(c.reading))),
              S(static_cast<float>(c.minutes)))
        << c.t << " " << c.s << " " << c.hour << " " << c.reading;
  }
  EXPECT_EQ(MinutesBefore(MakeTape(kT60, kSP, 0), S(0)), S(0));  // the start of the tape
}

// Tapes whose readings step by less than, about, and far more than a minute.
const std::vector<Tape>& SampleTapes() {
  static const std::vector<Tape> tapes = {
      MakeTape(kT60, kSP),         MakeTape(kT60, kSLP),      MakeTape(kT120, kEP),
      MakeTape(kT120, kSLP),       MakeTape(kT120, kEP, 700),  // F = 3
      MakeTape(kT60, kSP, 7),       // F about 301: one reading step is several minutes
      MakeTape(kT60, kSP, 4000),    // F below 1
      MakeTape(kT60, kSP, 200000),  // F far below 1: a hundred readings to a block
  };
  return tapes;
}

TEST(Answers, FirstReadingReachingAgreesWithAWalkOverEveryReading) {
  for (const Tape& tape : SampleTapes()) {
    const int most_m = TapeLength(tape) + 10;  // past the end too
    std::uint64_t walk = 1;
    for (int m = 0; m <= most_m; ++m) {
      while (ForwardCount(tape, walk) < static_cast<std::uint64_t>(m)) ++walk;
      const std::optional<U128> found = FirstReadingReaching(tape, static_cast<U128>(m));
      ASSERT_TRUE(found.has_value()) << m;
      ASSERT_EQ(Text(*found), std::to_string(walk))
          << "t " << static_cast<int>(tape.type) << " s " << static_cast<int>(tape.speed) << " H "
          << SingleToText(tape.calibration.hour_counter) << " m " << m;
    }
  }
}

// Beyond 2^24 not every whole number is a Single: the answer is the first
// whole reading whose digits round to a Single that gets there, so the
// reading before it falls short although it may be no Single itself.
TEST(Answers, FirstReadingReachingBeyondExactReadings) {
  struct Case {
    Tape tape;
    U128 minutes;
  };
  const Case cases[] = {
      {MakeTape(kT60, kSP, 10000000), 200},
      {MakeTape(kT60, kSP, 10000000), 1000},  // past the end
      {MakeTape(kT120, kSLP, 1000000000), 7},
      {MakeTape(kT120, kSLP, 1000000000), 360},
  };
  for (const Case& c : cases) {
    const std::optional<U128> found = FirstReadingReaching(c.tape, c.minutes);
    ASSERT_TRUE(found.has_value());
    ASSERT_GT(*found, U128(1) << 24);
    ASSERT_LT(*found, U128(1) << 64);
    const auto reading = static_cast<std::uint64_t>(*found);
    EXPECT_GE(ForwardCount(c.tape, reading), c.minutes) << Text(c.minutes);
    EXPECT_LT(ForwardCount(c.tape, reading - 1), c.minutes) << Text(c.minutes);
  }
}

TEST(Answers, MinutesPastTheMostAnyReadingReachesHaveNoReading) {
  const Tape tape = MakeTape(kT60, kSP);
  const Single most = MostMinutes(tape);
  // Every limit from 2^28 on gives the fixed point: a big reading, and one
  // whose product with F overflows, give the most as well.
  EXPECT_EQ(Forward(tape, 1000000000), most);
  EXPECT_EQ(MostMinutes(MakeTape(kT60, kSP, 1)), most);
  const auto most_count = static_cast<U128>(most.ToFloat());
  EXPECT_GT(most_count, U128(1000000));
  EXPECT_EQ(FirstReadingReaching(tape, most_count + 1), std::nullopt);
  EXPECT_EQ(FirstReadingReaching(tape, ~U128(0)), std::nullopt);
  const std::optional<U128> c = FirstReadingReaching(tape, most_count);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(Forward(tape, static_cast<std::uint64_t>(*c)), most);
  EXPECT_LT(Forward(tape, static_cast<std::uint64_t>(*c) - 1), most);
}

TEST(Answers, MinutesLeftAtAndPastTheEnd) {
  const Tape tape = MakeTape(kT60, kSP);  // 60 minutes
  struct Case {
    float minutes;
    int left;
  };
  const Case cases[] = {{0, 60}, {1, 59}, {59, 1}, {60, 0}, {61, 0}, {2.886923e11f, 0}};
  for (const Case& c : cases) EXPECT_EQ(MinutesLeft(tape, S(c.minutes)), c.left) << c.minutes;
}

TEST(Answers, ChartRowsReachTheirMinutesAndTheReadingBeforeDoesNot) {
  for (const Tape& tape : SampleTapes()) {
    const int length = TapeLength(tape);
    for (int step : {1, 5, 7, length - 1, length}) {
      const std::vector<ChartRow> rows = Chart(tape, step);
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.front(), (ChartRow{0, 0}));
      EXPECT_EQ(rows.back().minutes, length) << step;
      ASSERT_EQ(rows.size(), static_cast<std::size_t>((length + step - 1) / step + 1)) << step;
      for (std::size_t i = 1; i < rows.size(); ++i) {
        const int m = rows[i].minutes;
        EXPECT_EQ(m, std::min(static_cast<int>(i) * step, length));
        const auto reading = static_cast<std::uint64_t>(rows[i].reading);
        ASSERT_GE(reading, 1u);
        EXPECT_GE(ForwardCount(tape, reading), static_cast<std::uint64_t>(m)) << m;
        if (reading > 1) {
          EXPECT_LT(ForwardCount(tape, reading - 1), static_cast<std::uint64_t>(m));
        }
      }
    }
  }
}

Fit Fits(U128 end_reading, int minutes_left) {
  Fit fit;
  fit.fits = true;
  fit.end_reading = end_reading;
  fit.minutes_left = minutes_left;
  return fit;
}
Fit Short(std::string short_by) {
  Fit fit;
  fit.short_by = std::move(short_by);
  return fit;
}

TEST(Answers, FitWithinThePastAndFarPastTheEnd) {
  const Tape tape = MakeTape(kT60, kSP);  // 60 minutes; 999 gives 26, 2110 gives 60
  const U128 end_of_tape = *FirstReadingReaching(tape, 60);
  const std::string past_by = std::to_string(ForwardCount(tape, 3000) - 60);
  const std::string most_less_60 =
      std::to_string(static_cast<std::uint64_t>(MostMinutes(tape).ToFloat()) - 60);
  struct Case {
    float reading;
    std::string_view duration;
    Fit fit;
  };
  const Case cases[] = {
      {999, "30", Fits(*FirstReadingReaching(tape, 56), 4)},
      {0, "60", Fits(end_of_tape, 0)},  // exactly the tape
      {0, "061", Short("1")},
      {2110, "0", Fits(end_of_tape, 0)},
      {2110, "1", Short("1")},
      {3000, "0", Short(past_by)},  // already past the end
      {1e20f, "0", Short(most_less_60)},
      // More minutes than 128 bits hold: the shortfall still has every digit.
      {0, "999999999999999999999999999999999999999",
       Short("999999999999999999999999999999999999939")},
      {999, "000000000000000000000000000000000000100", Short("66")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitRecording(tape, S(c.reading), c.duration), c.fit)
        << c.reading << " " << c.duration;
  }
}

}  // namespace
}  // namespace quillmere
