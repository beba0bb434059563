#include "console/single/single.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/ending.h"

namespace quillmere {
namespace {

Single S(float f) { return Single::FromFloat(f); }

const Single kLargest = S(0x1.fffffep126f);  // (1 - 2^-24) x 2^127

TEST(Single, ExactSumsProductsAndQuotients) {
  EXPECT_EQ(S(1) + S(10), S(11));
  EXPECT_EQ(S(10) * S(5), S(50));
  EXPECT_EQ(S(10) / S(5), S(2));
  EXPECT_EQ(S(16777211) + S(10), S(16777220));  // a halfway case, to even
  EXPECT_EQ(S(0x1p24f) + S(10), S(0x1p24f + 10));
  EXPECT_EQ(S(0x1p28f) + S(10), S(0x1p28f));
  EXPECT_EQ(S(7) + S(0), S(7));
  EXPECT_EQ(S(7) * S(0), S(0));
  EXPECT_EQ(S(0) / S(5), S(0));
}

TEST(Single, TopBinadeIsAnOverflow) {
  const Single two126 = S(0x1p126f);
  EXPECT_EQ(FailureOf([&] { (void)(two126 + two126); }), kOverflow);
  EXPECT_EQ(FailureOf([&] { (void)(kLargest * S(2)); }), kOverflow);
  EXPECT_EQ(FailureOf([&] { (void)(kLargest / S(0.5f)); }), kOverflow);
  EXPECT_EQ(kLargest + S(0x1p101f), kLargest);
  EXPECT_EQ(FailureOf([&] { (void)(kLargest + S(0x1p102f)); }), kOverflow);  // exactly halfway
  EXPECT_EQ(FailureOf([&] { (void)(kLargest * kLargest); }), kOverflow);     // beyond binary32 too
  EXPECT_EQ(CheckedMultiply(kLargest, S(2)), std::nullopt);
  EXPECT_EQ(CheckedMultiply(S(3), S(4)), S(12));
}

TEST(Single, TinyResultsBecomeTheOneZero) {
  const Single smallest = S(0x1p-128f);
  EXPECT_EQ((smallest * S(0.5f)).Bits(), 0u);
  EXPECT_EQ(smallest * S(1), smallest);
  EXPECT_EQ((S(0x1p-100f) * S(0x1p-100f)).Bits(), 0u);
  EXPECT_EQ((S(0x1p-100f) / S(0x1p100f)).Bits(), 0u);
  // No minus zero: a negative product of zero, or a cancelling sum, is 0.
  EXPECT_EQ((S(-3) * S(0)).Bits(), 0u);
  EXPECT_EQ((S(-3) + S(3)).Bits(), 0u);
  EXPECT_EQ((S(-1) / S(0x1p120f) / S(0x1p120f)).Bits(), 0u);
}

TEST(Single, ZeroDivisorFailsFirst) {
  EXPECT_EQ(FailureOf([] { (void)(S(1) / S(0)); }), kDivisionByZero);
  EXPECT_EQ(FailureOf([] { (void)(S(0) / S(0)); }), kDivisionByZero);
}

// Values the compiler cannot see, so that a build that fuses or reorders
// operations computes something else here.
volatile float g_operands[] = {1.0f + 0x1p-12f, -(1.0f + 0x1p-11f), 0x1p24f, 1.0f};

TEST(Single, EveryOperationRoundsOnItsOwn) {
  const Single a = S(g_operands[0]);
  const Single c = S(g_operands[1]);
  // a x a is 1 + 2^-11 + 2^-24, rounded to 1 + 2^-11 (ties to even): the sum
  // is then 0. A fused multiply-add would give 2^-24.
  EXPECT_EQ(((a * a) + c).Bits(), 0u);
  // The model's winding runs on the plain binary32 operations: the same there.
  EXPECT_EQ(Single::FromFloat(a.ToFloat() * a.ToFloat() + c.ToFloat()).Bits(), 0u);
  // (2^24 + 1) + 1 is 2^24 twice rounded; regrouped as 2^24 + 2 it would differ.
  const Single big = S(g_operands[2]);
  const Single one = S(g_operands[3]);
  EXPECT_EQ((big + one) + one, big);
}

TEST(Single, CompareByValue) {
  EXPECT_EQ(S(0), S(0));
  EXPECT_LT(S(-1), S(0));
  EXPECT_LT(S(0), S(1));
  EXPECT_LE(S(5), S(5));
  EXPECT_FALSE(S(std::nextafter(5.0f, 6.0f)) <= S(5));
  EXPECT_TRUE(S(0).IsZero());
  EXPECT_FALSE(S(0x1p-128f).IsZero());
}

TEST(Single, ToWholeNumberRoundsHalvesAwayFromZero) {
  struct Case {
    float x;
    int whole;
  };
  const Case cases[] = {
      {0.49f, 0},  {0.5f, 1},   {1.5f, 2},   {2.5f, 3},          {2.49f, 2},
      {-0.5f, -1}, {-2.5f, -3}, {-0.49f, 0}, {32767.49f, 32767}, {-32768.49f, -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWholeNumber(S(c.x)), c.whole) << c.x;
  for (float x : {32767.5f, -32768.5f, 1e10f}) {
    EXPECT_EQ(FailureOf([&] { ToWholeNumber(S(x)); }), kOverflow) << x;
  }
}

TEST(Single, WholePartRoundsDown) {
  struct Case {
    float x;
    float whole;
  };
  const Case cases[] = {
      {0.5f, 0},      {1.5f, 1},    {59.5f, 59}, {60, 60},    {0x1p23f - 0.5f, 0x1p23f - 1},
      {1e10f, 1e10f}, {-0.25f, -1}, {-1, -1},    {-1.5f, -2}, {-2.5f, -3},
  };
  for (const Case& c : cases) EXPECT_EQ(WholePart(S(c.x)), S(c.whole)) << c.x;
}

TEST(Single, WholeNumbersConvertExactly) {
  for (int n = kWholeMin; n <= kWholeMax; ++n) {
    ASSERT_EQ(ToWholeNumber(FromWholeNumber(n)), n);
  }
}

// The block loop's counter: 1, 11, 21, ... exactly up to 16,777,211, then
// rounded steps, and stuck at 2^28 for ever.
TEST(Single, CountedLoopVariable) {
  Single j = S(16777211);
  j = j + S(10);
  EXPECT_EQ(j, S(16777220));
  long long passes = 0;
  while (j + S(10) != j) {
    j = j + S(10);
    ++passes;
  }
  EXPECT_EQ(j, S(0x1p28f));
  EXPECT_GT(passes, 0);
}

// The sanitizer build keeps the asserts, so that a caller breaking a
// precondition stops there; the release build leaves them out.
TEST(SingleDeathTest, AssertsRunInTheSanitizerBuild) {
  if (!QUILLMERE_ASSERTS_LIVE) GTEST_SKIP() << "this build leaves the asserts out";
  EXPECT_DEATH(FromWholeNumber(kWholeMax + 1), "kWholeMax");
}

}  // namespace
}  // namespace quillmere
