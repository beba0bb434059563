/*
 * Checks clock texts in both directions and the step from model minutes to whole milliseconds. The
 * two parsers give an empty optional for text they refuse, one counting in seconds and the other
 * in milliseconds; ClockText turns milliseconds back into one of four forms.
 */
#include "answers/clock_time.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(ClockTime, ReadsMinutesMinutesAndSecondsAndHours) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> seconds;
  };
  // A bare number is minutes, so 12 gives 720 seconds. The first field takes up to nine digits and
  // may pass 59, while each later field needs exactly two digits below 60.
  const Case cases[] = {
      {"0", 0},           {"12", 720},        {"12:20", 740}, {"0:12:20", 740},
      {"1:41:30", 6090},  {"90:00", 5400},    {"007", 420},   {"999999999", 59999999940},
      {"", {}},           {":", {}},          {"1:2", {}},    {"1:60", {}},  // SS is below 60
      {"1:00:60", {}},    {"1:60:00", {}},    {"1:002", {}},  {"-1", {}},
      {"1.5", {}},        {"1:00:00:00", {}}, {"12 ", {}},    {" 1", {}},
      {"1234567890", {}},  // ten digits
      {"1:", {}},         {":30", {}},        {"1::30", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseClockTime(c.text), c.seconds) << c.text;
}

// Milliseconds only after seconds: a fraction of M alone would be minutes.
TEST(ClockTime, ReadsMillisecondsAfterTheSeconds) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> ms;
  };
  // Fraction digits count by place, not as a whole number: .5 is 500 ms, .05 is 50 and .005 is 5.
  const Case cases[] = {
      {"12", 720000},          {"12:20", 740000},        {"12:20.5", 740500}, {"12:20.05", 740050},
      {"0:12:20.005", 740005}, {"1:41:30.999", 6090999}, {"12.5", {}},        {"12:20.", {}},
      {"12:20.1234", {}},      {"12:20.-1", {}},         {"12:20.5.5", {}},   {".5", {}},
      {"12:20 .5", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseClockMilliseconds(c.text), c.ms) << c.text;
}

TEST(ClockTime, WritesEachFormRoundingToTheSecondWhereItHasNoMore) {
  struct Case {
    std::int64_t ms;
    ClockForm form;
    std::string_view text;
  };
  // Rounding comes before the choice of form: 3599500 ms becomes 3600 s and so gains an hour
  // field, while 3599499 stays at 59:59.
  const Case cases[] = {
      {0, ClockForm::kSeconds, "0:00:00"},     {59499, ClockForm::kSeconds, "0:00:59"},
      {59500, ClockForm::kSeconds, "0:01:00"},  // halves up
      {3599500, ClockForm::kShort, "1:00:00"},  // rounds into the hour form
      {3599499, ClockForm::kShort, "59:59"},   {740000, ClockForm::kShort, "12:20"},
      {5000, ClockForm::kShort, "0:05"},       {6096642, ClockForm::kMilliseconds, "1:41:36.642"},
      {7, ClockForm::kPadded, "00:00:00.007"}, {360000000, ClockForm::kPadded, "100:00:00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockText(c.ms, c.form), c.text) << c.ms;
}

// The inputs are exactly representable as floats, so only the conversion's own rounding is tested.
TEST(ClockTime, ModelTimesToTheNearestMillisecond) {
  EXPECT_EQ(ModelMilliseconds(Single::FromFloat(0)), 0);
  EXPECT_EQ(ModelMilliseconds(Single::FromFloat(1)), 60000);
  EXPECT_EQ(ModelMilliseconds(Single::FromFloat(0x1p-10f)), 59);  // 58.59375
  EXPECT_EQ(ModelMilliseconds(Single::FromFloat(0x1p-6f)), 938);  // 937.5, a half, goes up
  // Large ones stay exact: 2^40 minutes, far past any tape, as the fit sees them.
  EXPECT_EQ(ModelMilliseconds(Single::FromFloat(0x1p40f)), 65970697666560000);
}

}  // namespace
}  // namespace quillmere
