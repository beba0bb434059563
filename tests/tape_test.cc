#include "model/tape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "console/number_text.h"
#include "model/first_reaching.h"
#include "tests/tapes.h"
#include "texts/screens.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

Single S(float x) { return Single::FromFloat(x); }

// The prompts' numbers, compared as numbers: T-180 is named but has no model.
TEST(Tape, ThePromptsNumbersNameTheTypesAndSpeeds) {
  EXPECT_EQ(TapeTypeNamed(S(60)), kT60);
  EXPECT_EQ(TapeTypeNamed(S(120)), kT120);
  EXPECT_EQ(TapeTypeNamed(S(180)), TapeType::kT180);
  for (float v : {0.0f, 1.0f, 59.0f, 90.0f, 240.0f}) EXPECT_EQ(TapeTypeNamed(S(v)), std::nullopt);
  EXPECT_TRUE(IsModelled(kT60));
  EXPECT_TRUE(IsModelled(kT120));
  EXPECT_FALSE(IsModelled(TapeType::kT180));

  EXPECT_EQ(SpeedNamed(S(2)), kSP);
  EXPECT_EQ(SpeedNamed(S(4)), kEP);
  EXPECT_EQ(SpeedNamed(S(6)), kSLP);
  for (float v : {0.0f, 1.0f, 3.0f, 8.0f}) EXPECT_EQ(SpeedNamed(S(v)), std::nullopt);
}

// The one-hour field holds what is left of 80 columns behind the prompt
// that shows the table value, worked out here from the screens' own words.
TEST(Tape, MostHourDigitsAreWhatTheHourFieldHolds) {
  for (TapeType t : kModelledTypes) {
    for (Speed s : kAllSpeeds) {
      const std::size_t prompt = screens::kDefaultHourCounter.size() +
                                 NumberPrintItem(DefaultHourCounter(t, s)).size() +
                                 screens::kNewValueOrReturn.size();
      EXPECT_EQ(MostHourDigits(t, s), 80 - prompt) << t << " " << s;
    }
  }
}

// Against every threshold up to 300 and a few far ones, with limits on
// either side of the answer's power of two.
TEST(FirstReaching, FindsTheFirstAndStopsAtTheLimit) {
  for (std::uint64_t first = 1; first <= 300; ++first) {
    int asked = 0;
    auto reaches = [&](std::uint64_t n) {
      ++asked;
      return n >= first;
    };
    EXPECT_EQ(FirstReaching(reaches, std::uint64_t{1000}), first);
    EXPECT_LE(asked, 20) << first;  // about 2 log2(first), never a walk
  }
  auto beyond = [](std::uint64_t n) { return n >= (std::uint64_t{1} << 40) + 3; };
  EXPECT_EQ(FirstReaching(beyond, ~std::uint64_t{0}), (std::uint64_t{1} << 40) + 3);
  // The doubling may go as far as the limit, not past it.
  auto at_64 = [](std::uint64_t n) { return n >= 64; };
  EXPECT_EQ(FirstReaching(at_64, std::uint64_t{64}), 64u);
  EXPECT_EQ(FirstReaching(at_64, std::uint64_t{63}), std::nullopt);
  EXPECT_EQ(FirstReaching([](std::uint64_t) { return false; }, std::uint64_t{1000}), std::nullopt);
}

}  // namespace
}  // namespace quillmere
