#include "console/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/ending.h"

namespace quillmere {
namespace {

Single S(float f) { return Single::FromFloat(f); }

const Single kLargest = S(0x1.fffffep126f);  // (1 - 2^-24) x 2^127

// ---------------------------------------------------------------------------
// Exact whole numbers of any size, for expected values: schoolbook arithmetic
// on 32-bit limbs, nothing clever, nothing shared with the code under test.
class BigNat {
 public:
  BigNat(std::uint64_t v = 0) {  // NOLINT: implicit on purpose
    for (; v != 0; v >>= 32) limbs_.push_back(static_cast<std::uint32_t>(v));
  }
  static const BigNat& Pow10(int n) {  // 0 <= n < 100, kept once made
    static const std::vector<BigNat> table = [] {
      std::vector<BigNat> t(1, BigNat(1));
      while (t.size() < 100) t.push_back(t.back() * 10);
      return t;
    }();
    return table.at(static_cast<std::size_t>(n));
  }
  static BigNat FromDecimal(std::string_view digits) {
    BigNat r;
    for (char c : digits) r = r * 10 + static_cast<std::uint64_t>(c - '0');
    return r;
  }
  std::string ToDecimal() const {
    std::string out;
    BigNat rest = *this;
    while (!rest.limbs_.empty()) {
      std::uint64_t remainder = 0;
      for (auto it = rest.limbs_.rbegin(); it != rest.limbs_.rend(); ++it) {
        const std::uint64_t cur = remainder << 32 | *it;
        *it = static_cast<std::uint32_t>(cur / 10);
        remainder = cur % 10;
      }
      rest.Trim();
      out.push_back(static_cast<char>('0' + remainder));
    }
    if (out.empty()) out = "0";
    return {out.rbegin(), out.rend()};
  }

  friend BigNat operator*(const BigNat& a, const BigNat& b) {
    BigNat r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        const std::uint64_t t = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + r.limbs_[i + j] + carry;
        r.limbs_[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    r.Trim();
    return r;
  }
  friend BigNat operator+(const BigNat& a, const BigNat& b) {
    BigNat r;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++i) {
      const std::uint64_t t = carry + a.Limb(i) + b.Limb(i);
      r.limbs_.push_back(static_cast<std::uint32_t>(t));
      carry = t >> 32;
    }
    r.Trim();
    return r;
  }
  friend BigNat operator-(const BigNat& a, const BigNat& b) {  // a >= b
    BigNat r;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{a.Limb(i)} - b.Limb(i) - borrow;
      borrow = t < 0;
      if (t < 0) t += std::int64_t{1} << 32;
      r.limbs_.push_back(static_cast<std::uint32_t>(t));
    }
    r.Trim();
    return r;
  }
  friend BigNat operator<<(const BigNat& a, int shift) {
    BigNat r;
    if (a.limbs_.empty()) return r;
    r.limbs_.assign(static_cast<std::size_t>(shift / 32), 0);
    std::uint32_t carry = 0;
    for (std::uint32_t l : a.limbs_) {
      const std::uint64_t t = std::uint64_t{l} << (shift % 32);
      r.limbs_.push_back(static_cast<std::uint32_t>(t) | carry);
      carry = static_cast<std::uint32_t>(t >> 32);
    }
    r.limbs_.push_back(carry);
    r.Trim();
    return r;
  }
  friend BigNat operator>>(const BigNat& a, int shift) {
    BigNat r;
    const std::size_t skip = static_cast<std::size_t>(shift / 32);
    for (std::size_t i = skip; i < a.limbs_.size(); ++i) {
      const std::uint64_t pair = a.Limb(i) | std::uint64_t{a.Limb(i + 1)} << 32;
      r.limbs_.push_back(static_cast<std::uint32_t>(pair >> (shift % 32)));
    }
    r.Trim();
    return r;
  }
  friend std::strong_ordering operator<=>(const BigNat& a, const BigNat& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const BigNat&, const BigNat&) = default;

  int BitWidth() const {
    if (limbs_.empty()) return 0;
    return 32 * static_cast<int>(limbs_.size() - 1) + std::bit_width(limbs_.back());
  }
  bool Bit(int i) const { return (Limb(static_cast<std::size_t>(i / 32)) >> (i % 32)) & 1; }
  std::uint64_t ToU64() const { return Limb(0) | std::uint64_t{Limb(1)} << 32; }

 private:
  std::uint32_t Limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// x rounded to `bits` significant bits, ties to even, as q x 2^shift.
struct Rounded {
  BigNat q;
  int shift = 0;
};
Rounded RoundToBits(const BigNat& x, int bits) {
  const int shift = x.BitWidth() - bits;
  if (shift <= 0) return {x, 0};
  BigNat q = x >> shift;
  const BigNat rest = x - (q << shift);
  const BigNat half = BigNat(1) << (shift - 1);
  if (rest > half || (rest == half && q.Bit(0))) q = q + 1;
  if (q.BitWidth() > bits) return {q >> 1, shift + 1};
  return {q, shift};
}

// ---------------------------------------------------------------------------
// Expected texts: N formed as an exact fraction and found by bisection, then
// the seven-digit rounding done on the decimal string.

std::string ExpectedText(float x) {
  if (x == 0) return " 0";
  const std::string sign = x < 0 ? "-" : " ";
  int frexp_exponent = 0;
  const float fraction = std::frexp(std::fabs(x), &frexp_exponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  const int e = frexp_exponent - 24;  // |x| = m x 2^e
  const int b = frexp_exponent - 1;   // 2^b <= |x| < 2^(b+1)

  // The smallest k with 2^b x 10^k >= 2^24, both sides scaled by 2^200.
  auto reaches = [&](int k) {
    BigNat lhs = BigNat(1) << (b + 200), rhs = BigNat(1) << 224;
    if (k >= 0)
      lhs = lhs * BigNat::Pow10(k);
    else
      rhs = rhs * BigNat::Pow10(-k);
    return lhs >= rhs;
  };
  int k = (24 - b) * 3 / 10 - 2;  // below the answer: log10(2) > 0.3
  EXPECT_FALSE(reaches(k)) << x;
  while (!reaches(k)) ++k;

  // N = num / den rounded to nearest, ties to even.
  BigNat num = BigNat(m) << std::max(e, 0), den = BigNat(1) << std::max(-e, 0);
  if (k >= 0)
    num = num * BigNat::Pow10(k);
  else
    den = den * BigNat::Pow10(-k);
  std::uint64_t lo = 0, hi = std::uint64_t{1} << 40;  // lo x den <= num < hi x den
  while (hi - lo > 1) {
    const std::uint64_t mid = (lo + hi) / 2;
    (BigNat(mid) * den <= num ? lo : hi) = mid;
  }
  const BigNat twice_rest = (num - BigNat(lo) * den) * 2;
  if (twice_rest > den || (twice_rest == den && lo % 2 == 1)) ++lo;
  EXPECT_GE(lo, 1u << 24) << x;
  EXPECT_LE(lo, 20u << 24) << x;

  std::string digits = std::to_string(lo);
  int p = -k + static_cast<int>(digits.size()) - 7;
  const bool up = digits[7] >= '5';
  digits.resize(7);
  if (up) digits = std::to_string(std::stoll(digits) + 1);
  while (digits.back() == '0') {
    digits.pop_back();
    ++p;
  }
  const int n = static_cast<int>(digits.size());
  const int i = n + p;
  std::string text = sign;
  if (p >= -7 && i <= 7) {
    if (i <= 0) {
      text.append(".").append(-i, '0').append(digits);
    } else if (i < n) {
      text.append(digits, 0, i).append(".").append(digits, i);
    } else {
      text.append(digits).append(i - n, '0');
    }
    return text;
  }
  const int exponent = p + n - 1;
  text.append(digits, 0, 1);
  if (n > 1) text.append(".").append(digits, 1);
  const int magnitude = std::abs(exponent);
  text.append(exponent >= 0 ? "E+" : "E-");
  text.push_back(static_cast<char>('0' + magnitude / 10));
  text.push_back(static_cast<char>('0' + magnitude % 10));
  return text;
}

// Expected value of a text of digits, steps done on exact whole numbers;
// nullopt is an overflow.
std::optional<float> ExpectedValue(std::string_view digits) {
  const BigNat bound = BigNat(6553) << 48;
  BigNat v;
  int d = 0;
  bool dropped_not_zero = false;
  for (char c : digits) {
    if (v < bound) {
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    } else {
      ++d;
      dropped_not_zero |= c != '0';
    }
  }
  if (dropped_not_zero && !v.Bit(0)) v = v + 1;
  Rounded r = RoundToBits(v, 56);
  if (d > 0) {
    if (d > 38) return std::nullopt;
    const Rounded p = RoundToBits(BigNat::Pow10(d), 56);
    const Rounded product = RoundToBits(r.q * p.q, 56);
    r = {product.q, r.shift + p.shift + product.shift};
    if (r.q.BitWidth() + r.shift > 127) return std::nullopt;
  }
  const Rounded single = RoundToBits(r.q, 24);
  const int exponent = r.shift + single.shift;
  if (single.q.BitWidth() + exponent > 127) return std::nullopt;
  return std::ldexp(static_cast<float>(single.q.ToU64()), exponent);
}

std::string Decimal(std::uint64_t n) { return BigNat(n).ToDecimal(); }

// ---------------------------------------------------------------------------
// SingleToText

TEST(NumberText, PrintItemsOfTheValuesShown) {
  struct Case {
    float x;
    const char* item;
  };
  const Case cases[] = {
      {0, " 0 "},
      {45, " 45 "},
      {770, " 770 "},
      {1130, " 1130 "},
      {1523, " 1523 "},
      {2100, " 2100 "},
      {2110, " 2110 "},
      {3500, " 3500 "},
      {9999999, " 9999999 "},
      {10000000, " 1E+07 "},
      {10000001, " 1E+07 "},  // both print alike
      {12345678, " 1.234568E+07 "},
      {123456792, " 1.234568E+08 "},  // 123456789 as held
      {12345665, " 1.234567E+07 "},   // a dropped 5 rounds up
      {16777216, " 1.677722E+07 "},   // 16777217 as held
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {1.5f, " 1.5 "},
      {1.0f / 3, " .3333333 "},
      {0.00000123f, " 1.23E-06 "},
      {-1234, "-1234 "},
      {0x1.fffffep126f, " 1.701412E+38 "},  // the largest Single
      {0x1p-128f, " 2.938736E-39 "},        // the smallest
      {86.184394836f, " 86.1844 "},         // N = 86,184,395, then 7 digits: two roundings
      {0x1.fffffep-1f, " .9999999 "},       // just below 1
      {0x1.fffffep-2f, " .5 "},             // just below 0.5
      {0.0000001f, " .0000001 "},
      {0.00000001f, " 1E-08 "},
      {1e38f, " 1E+38 "},
      {-1e-30f, "-1E-30 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberPrintItem(S(c.x)), c.item) << c.x;
    EXPECT_EQ(SingleToText(S(c.x)) + " ", c.item) << c.x;
  }
}

TEST(NumberText, NoMinusZero) {
  EXPECT_EQ(SingleToText(S(-0.0f)), " 0");
  EXPECT_EQ(SingleToText(S(-3) * S(0)), " 0");
}

// Every binade from 2^-128 to 2^126, both ends of each and a sample between,
// against the exact fraction: the wide paths at both ends of the range and
// the division above 2^28 all meet it.
TEST(NumberText, TextsAcrossAllBinades) {
  std::mt19937 random(20240611);
  int checked = 0;
  for (int b = -128; b <= 126; ++b) {
    std::vector<std::uint32_t> fractions = {0, 0x7FFFFF, 0x400000, 0x3FFFFF};
    for (int s = 0; s < 24; ++s) fractions.push_back(random() & 0x7FFFFF);
    for (std::uint32_t f : fractions) {
      // Below 2^-126 binary32 has fewer bits; take what it holds.
      const float magnitude = std::ldexp(1.0f + std::ldexp(static_cast<float>(f), -23), b);
      if (magnitude < 0x1p-128f) continue;
      const float x = f % 2 ? -magnitude : magnitude;
      ASSERT_EQ(SingleToText(S(x)), ExpectedText(x)) << std::hexfloat << x;
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
}

// The digits of the whole number after `digits`, by hand.
void Increment(std::string& digits) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[i - 1];
  }
}

// Every whole number below 10^7 prints with all its digits; above, up to
// 2^24, a sample against the exact fraction.
TEST(NumberText, WholeNumbersPrintWithTheirDigits) {
  std::string digits = "0";
  for (std::uint32_t n = 0; n < 10'000'000; ++n, Increment(digits)) {
    const std::string text = SingleToText(S(static_cast<float>(n)));
    ASSERT_TRUE(text[0] == ' ' && std::string_view(text).substr(1) == digits) << text;
  }
  for (std::uint32_t n = 10'000'000; n <= (1u << 24); n += 4999) {
    ASSERT_EQ(SingleToText(S(static_cast<float>(n))), ExpectedText(static_cast<float>(n)));
  }
  EXPECT_EQ(SingleToText(S(0x1p24f)), ExpectedText(0x1p24f));
}

TEST(NumberText, WholeNumbersReadBackExactly) {
  std::string digits = "0";
  for (std::uint32_t n = 0; n <= (1u << 24); ++n, Increment(digits)) {
    ASSERT_EQ(DigitsToSingle(digits), S(static_cast<float>(n))) << digits;
  }
}

// ---------------------------------------------------------------------------
// DigitsToSingle

TEST(NumberText, DigitTextsOfTheExamples) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"", 0},
      {"000", 0},
      {"0045", 45},
      {"2110", 2110},
      {"770", 770},
      {"16777216", 16777216},
      {"16777217", 16777216},  // a tie, to even
      {"16777219", 16777220},
      {"123456789", 123456792},
      {"1152921573326323713", 0x1p60f},  // 2^60 + 2^36 + 1: two roundings give 2^60
      {"9999999", 9999999},
      {"10000001", 10000001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DigitsToSingle(c.text), S(c.value)) << c.text;
    EXPECT_EQ(CheckedDigitsToSingle(c.text), S(c.value)) << c.text;
  }
  const std::string one_e38 = "1" + std::string(38, '0');
  EXPECT_EQ(SingleToText(DigitsToSingle(one_e38)), " 1E+38");
  EXPECT_EQ(DigitsToSingle(one_e38), S(1e38f));
}

TEST(NumberText, TooLargeTextsOverflow) {
  std::vector<std::string> texts = {std::string(39, '9'), "1" + std::string(39, '0'),
                                    "1" + std::string(45, '0'), "2" + std::string(38, '0')};
  std::mt19937 random(7);
  for (int length = 40; length <= 60; ++length) {  // any 40 digits not starting with 0
    std::string t(1, static_cast<char>('1' + random() % 9));
    while (t.size() < static_cast<std::size_t>(length)) t += static_cast<char>('0' + random() % 10);
    texts.push_back(t);
    texts.push_back("000" + t);
  }
  for (const std::string& t : texts) {
    EXPECT_EQ(FailureOf([&] { DigitsToSingle(t); }), kOverflow) << t;
    EXPECT_EQ(CheckedDigitsToSingle(t), std::nullopt) << t;
  }
}

// The midpoint between the largest Single and 2^127 fails, and so do texts
// up to 738,769,697,729,071,284,223 below it, which the 56-bit intermediate
// carries up to the midpoint; one more below converts to the largest Single.
TEST(NumberText, TextsNearTheTopMidpoint) {
  const BigNat midpoint = BigNat((1u << 25) - 1) << 102;
  const BigNat last_failing = BigNat::FromDecimal("738769697729071284223");
  for (const BigNat& below : {BigNat(0), BigNat(1), BigNat::Pow10(20), last_failing}) {
    const std::string t = (midpoint - below).ToDecimal();
    EXPECT_EQ(CheckedDigitsToSingle(t), std::nullopt) << t;
    EXPECT_EQ(ExpectedValue(t), std::nullopt) << t;
  }
  for (const BigNat& below : {last_failing + 1, BigNat::Pow10(21), BigNat::Pow10(22)}) {
    const std::string t = (midpoint - below).ToDecimal();
    EXPECT_EQ(CheckedDigitsToSingle(t), kLargest) << t;
  }
  EXPECT_EQ(CheckedDigitsToSingle((midpoint + 1).ToDecimal()), std::nullopt);
}

// Texts of every length up to 45 digits, leading zeros among them, against
// the steps done on exact whole numbers.
TEST(NumberText, DigitTextsAgainstExactSteps) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 6000; ++trial) {
    const int length = 1 + static_cast<int>(random() % 45);
    std::string t;
    for (int i = 0; i < length; ++i) t += static_cast<char>('0' + random() % 10);
    if (trial % 5 == 0) t[0] = '0';
    if (trial % 7 == 0 && length > 21) {  // long runs of zeros and of nines
      std::fill(t.begin() + 20, t.end(), trial % 2 ? '0' : '9');
    }
    const std::optional<float> expected = ExpectedValue(t);
    const std::optional<Single> got = CheckedDigitsToSingle(t);
    ASSERT_EQ(got.has_value(), expected.has_value()) << t;
    if (expected) {
      ASSERT_EQ(*got, S(*expected)) << t;
    }
  }
}

// Below 2^56 one rounding is done, so the nearest binary32 is the answer.
TEST(NumberText, ShortDigitTextsGiveTheNearestSingle) {
  std::mt19937_64 random(99);
  for (int trial = 0; trial < 20000; ++trial) {
    const std::uint64_t n = random() >> (8 + trial % 40);
    const std::string t = Decimal(n);
    ASSERT_EQ(DigitsToSingle(t), S(std::strtof(t.c_str(), nullptr))) << t;
  }
}

// ---------------------------------------------------------------------------
// Other characters

TEST(NumberText, SignsPointsExponentsAndBlanks) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {" 1 2\t3\n4 ", 1234},  // blanks, tabs and line feeds are skipped anywhere
      {"+5", 5},
      {"-5", -5},
      {" - 5", -5},
      {"-0", 0},
      {"-", 0},
      {"+", 0},
      {"1.5", 1.5f},
      {".5", 0.5f},
      {"0.5", 0.5f},
      {"-.5", -0.5f},
      {"5.", 5},
      {"1.2.3", 1.2f},  // a second point ends the number
      {"12a34", 12},
      {"abc", 0},
      {"1-2", 1},
      {"1+2", 1},
      {"1.5E1", 15},
      {"15D-1", 1.5f},
      {"1E+38", 1e38f},
      {"1 E 2", 100},
      {"2E", 2},
      {"1e5", 1},  // only "E" and "D" begin an exponent
      {"0E99999", 0},
      {"0.000E-99999", 0},
      {"0.1", 0.1f},
      {"3.00025", 3.00025f},
      {"15.70795", 15.70795f},
      {"0.0005", 0.0005f},
      {"1.25025", 1.25025f},
      {"12345678901234567890123", 1.2345678901234567890123e22f},
      {"1234567890123456789012.345", 1.234567890123456789012345e21f},
      {"1E-39", 0},       // below 2^-128
      {"3E-39", 3e-39f},  // between 2^-128 and 2^-126, as binary32 holds it
      {"1E-38", 1e-38f},
      {"1.1754944E-38", 0x1p-126f},
      {".00000000000000000000000000000000000000000000000000000000000000001E+60", 1e-5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DigitsToSingle(c.text), S(c.value)) << c.text;
    EXPECT_EQ(DigitsToSingle(c.text).Bits(), S(c.value).Bits()) << c.text;  // no minus zero
  }
  for (const char* t :
       {"1E39", "2E38", "-2E38", "1E+999999999999", "0.1E40", "17014118346046923E22"}) {
    EXPECT_EQ(CheckedDigitsToSingle(t), std::nullopt) << t;
  }
}

// Decimal texts with a point and an exponent give the nearest Single (values
// at or above 2^127 overflow, below 2^-128 give 0): the scaling keeps 56 bits,
// so only a value within about 2^-50 of a midpoint could round otherwise.
TEST(NumberText, ScaledTextsGiveTheNearestSingle) {
  std::mt19937 random(4242);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string t;
    const int length = 1 + static_cast<int>(random() % 24);
    const int point = static_cast<int>(random() % (length + 1));
    for (int i = 0; i < length; ++i) {
      if (i == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    const int exponent = static_cast<int>(random() % 120) - 70;
    t += 'E';
    t += std::to_string(exponent);
    const float nearest = std::strtof(t.c_str(), nullptr);
    const std::optional<Single> got = CheckedDigitsToSingle(t);
    if (!(nearest < 0x1p127f)) {
      ASSERT_EQ(got, std::nullopt) << t;
    } else if (nearest < 0x1p-128f) {
      ASSERT_EQ(got, S(0)) << t;
    } else {
      ASSERT_EQ(got, S(nearest)) << t;
    }
  }
}

// The texts it prints read back as the nearest Single to what they show.
TEST(NumberText, PrintedTextsReadBack) {
  std::mt19937 random(31337);
  for (int trial = 0; trial < 20000; ++trial) {
    const float x = std::ldexp(1.0f + std::ldexp(static_cast<float>(random() & 0x7FFFFF), -23),
                               static_cast<int>(random() % 252) - 125);
    const std::string text = SingleToText(S(x));
    ASSERT_EQ(DigitsToSingle(text), S(std::strtof(text.c_str(), nullptr))) << text;
  }
}

}  // namespace
}  // namespace quillmere
