// NumberText: both conversions in integer arithmetic only, so that every digit
// shown and every value read is fixed by the rules here and by no library.
#include "console/number_text.h"

#include <array>
#include <cassert>
#include <cstdint>

#include "console/u128.h"

namespace quillmere {
namespace {

// x / 2^shift rounded to nearest, ties to even; `sticky` says that non-zero
// bits stand below x's lowest bit. 0 <= shift < 128.
U128 ShiftRoundEven(U128 x, int shift, bool sticky = false) {
  assert(shift >= 0 && shift < 128);
  if (shift == 0) return x;  // the sticky bits lie below half a unit
  const U128 q = x >> shift;
  const U128 rest = x & ((U128{1} << shift) - 1);
  const U128 half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (sticky || (q & 1) != 0))) return q + 1;
  return q;
}

// 5^n for 0 <= n <= 55 (5^55 < 2^128).
constexpr std::array<U128, 56> kPow5 = [] {
  std::array<U128, 56> table{};
  table[0] = 1;
  for (std::size_t n = 1; n < table.size(); ++n) table[n] = table[n - 1] * 5;
  return table;
}();

// floor(log10(2^e)) for 0 <= e <= 1650: 78913 / 2^18 is log10(2) to enough
// places for that range.
int FloorLog10Pow2(int e) {
  assert(e >= 0 && e <= 1650);
  return (e * 78913) >> 18;
}

// ---------------------------------------------------------------------------
// SingleToText

// A magnitude as a whole number of digits times a power of ten.
struct Decimal {
  std::uint32_t digits = 0;
  int exponent = 0;
};

// N = |x| x 10^k rounded to nearest, ties to even, where k is the smallest
// whole number with 2^b x 10^k >= 2^24 (2^b <= |x| < 2^(b+1)). Exact for every
// magnitude, so N lies in 2^24 .. 20 x 2^24 and has 8 or 9 digits.
Decimal ScaleToWholeNumber(std::uint32_t magnitude_bits) {
  const std::uint32_t field = magnitude_bits >> 23;
  const std::uint32_t fraction = magnitude_bits & 0x7FFFFFu;
  // |x| = m x 2^e; binary32 numbers below 2^-126 carry no hidden bit.
  const std::uint64_t m = field == 0 ? fraction : fraction | 0x800000u;
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  const int b = static_cast<int>(std::bit_width(m)) - 1 + e;
  // 2^(24-b) is never a power of ten unless b = 24, hence the + 1.
  const int n = 24 - b;
  const int k = n > 0 ? FloorLog10Pow2(n) + 1 : -FloorLog10Pow2(-n);

  U128 whole;
  if (k >= 0) {
    // |x| x 10^k = m x 5^k x 2^(e+k).
    const int shift = -(e + k);
    if (k <= 44) {  // m x 5^k < 2^24 x 5^44 < 2^127
      const U128 product = m * kPow5[k];
      whole = shift <= 0 ? product << -shift : ShiftRoundEven(product, shift);
    } else {
      // Only magnitudes below 2^-122: m x 5^k needs up to 131 bits, and the
      // shift is above 64, so the low 64 bits of the product only count as sticky.
      assert(shift > 64);
      const U128 low = U128{m} * static_cast<std::uint64_t>(kPow5[k]);
      const U128 top = U128{m} * static_cast<std::uint64_t>(kPow5[k] >> 64) + (low >> 64);
      whole = ShiftRoundEven(top, shift - 64, static_cast<std::uint64_t>(low) != 0);
    }
  } else {
    // |x| / 10^j = m x 2^(e-j) / 5^j, with e - j >= 0 from 2^28 up; 5^j is odd,
    // so a remainder of exactly one half cannot occur.
    const int j = -k;
    assert(e - j >= 0 && e - j + 24 < 128);
    const U128 numerator = U128{m} << (e - j);
    const U128 divisor = kPow5[j];
    whole = numerator / divisor;
    if (2 * (numerator % divisor) > divisor) ++whole;
  }
  assert(whole >= (1u << 24) && whole <= 20u * (1u << 24));
  return {static_cast<std::uint32_t>(whole), -k};
}

// Keeps the first 7 digits, adding one when the first digit dropped is 5 or
// more, then removes trailing zeros: at most 7 digits, the last not 0.
Decimal RoundToSevenDigits(Decimal n) {
  const int dropped = n.digits >= 100'000'000 ? 2 : 1;
  const std::uint32_t first_dropped = dropped == 2 ? n.digits / 10 % 10 : n.digits % 10;
  Decimal d{n.digits / (dropped == 2 ? 100 : 10), n.exponent + dropped};
  if (first_dropped >= 5) ++d.digits;  // 9999999 + 1 loses its zeros below
  while (d.digits % 10 == 0) {
    d.digits /= 10;
    ++d.exponent;
  }
  return d;
}

// Writes the body of the text for D x 10^p to `out`; returns its end.
char* WriteBody(Decimal d, char* out) {
  char digits[8];
  int n = 0;
  for (std::uint32_t rest = d.digits; rest != 0; rest /= 10) digits[7 - n++] = '0' + rest % 10;
  const char* first = digits + 8 - n;
  const int p = d.exponent;

  if (p >= -7 && n + p <= 7) {  // plain form
    const int i = n + p;        // digits before the point
    if (i <= 0) {
      *out++ = '.';
      for (int z = 0; z < -i; ++z) *out++ = '0';
      for (int c = 0; c < n; ++c) *out++ = first[c];
    } else if (i < n) {
      for (int c = 0; c < i; ++c) *out++ = first[c];
      *out++ = '.';
      for (int c = i; c < n; ++c) *out++ = first[c];
    } else {
      for (int c = 0; c < n; ++c) *out++ = first[c];
      for (int z = 0; z < i - n; ++z) *out++ = '0';
    }
    return out;
  }
  *out++ = first[0];
  if (n > 1) {
    *out++ = '.';
    for (int c = 1; c < n; ++c) *out++ = first[c];
  }
  const int e = p + n - 1;  // -39 .. +38 for a Single
  *out++ = 'E';
  *out++ = e >= 0 ? '+' : '-';
  const int magnitude = e >= 0 ? e : -e;
  *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// ---------------------------------------------------------------------------
// DigitsToSingle

// A value sig x 2^exp with sig below 2^56: the width every intermediate is held to.
struct Binary56 {
  std::uint64_t sig = 0;
  int exp = 0;
};

constexpr std::uint64_t kSig56Limit = std::uint64_t{1} << 56;

// x x 2^exp rounded to 56 significant bits, ties to even.
Binary56 Round56(U128 x, int exp, bool sticky = false) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  const int width =
      high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(x));
  if (width <= 56) return {static_cast<std::uint64_t>(x), exp};
  const int shift = width - 56;
  std::uint64_t q = static_cast<std::uint64_t>(ShiftRoundEven(x, shift, sticky));
  exp += shift;
  if (q == kSig56Limit) {
    q >>= 1;
    ++exp;
  }
  return {q, exp};
}

// The same value with its significand moved up to exactly 56 bits (sig != 0).
Binary56 Normalize(Binary56 a) {
  const int up = 56 - static_cast<int>(std::bit_width(a.sig));
  return {a.sig << up, a.exp - up};
}

// 10^n held to 56 significant bits, ties to even, for 0 <= n <= 57: 5^n is
// formed exactly in 32-bit limbs (5^57 < 2^160), rounded, and shifted by n.
constexpr Binary56 Pow10Rounded(int n) {
  std::array<std::uint32_t, 5> limb{1, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (auto& l : limb) {
      const std::uint64_t t = std::uint64_t{l} * 5 + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  auto bit = [&](int i) -> std::uint64_t { return (limb[i / 32] >> (i % 32)) & 1; };
  int width = 0;
  for (int i = 159; i >= 0 && width == 0; --i) {
    if (bit(i)) width = i + 1;
  }
  const int shift = width > 56 ? width - 56 : 0;
  std::uint64_t q = 0;
  for (int i = width - 1; i >= shift; --i) q = q << 1 | bit(i);
  bool below_half = false;
  for (int i = 0; i + 1 < shift; ++i) below_half |= bit(i) != 0;
  if (shift > 0 && bit(shift - 1) && (below_half || (q & 1))) ++q;
  int exp = n + shift;
  if (q == kSig56Limit) {
    q >>= 1;
    ++exp;
  }
  const int up = 56 - std::bit_width(q);
  return {q << up, exp - up};
}

// A quotient by 10^58 or more of a gathered value (below 2^64) lies below 2^-128.
constexpr int kMaxDivisorPower = 57;
constexpr int kMaxMultiplierPower = 38;

constexpr std::array<Binary56, kMaxDivisorPower + 1> kPow10 = [] {
  std::array<Binary56, kMaxDivisorPower + 1> table{};
  for (int n = 0; n <= kMaxDivisorPower; ++n) table[n] = Pow10Rounded(n);
  return table;
}();

// Digits are gathered while the value is below this bound, so that one more
// digit still fits 64 bits: (6553 x 2^48 - 1) x 10 + 9 < 2^64.
constexpr std::uint64_t kGatherBound = std::uint64_t{6553} << 48;

// The text read as v x 10^scale. The lowest bit of v is set when a digit not
// gathered was not 0.
struct Gathered {
  std::uint64_t v = 0;
  std::int64_t scale = 0;
  bool negative = false;
};

// The text with its blanks (space, tab, line end) skipped wherever they
// stand; the rest of the reader's rule is its three stages below, each of
// which ends at the first character it does not take.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // The next character that is not a blank; '\0' at the end, which no stage takes.
  char Peek() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) {
      ++at_;
    }
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  void Take() { ++at_; }  // the character Peek gave

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional "+" or "-"; whether it was "-".
bool ReadSign(TextReader& reader) {
  const char c = reader.Peek();
  if (c != '+' && c != '-') return false;
  reader.Take();
  return c == '-';
}

// The gathering rule, for one digit: it joins v while v is below the bound,
// lowering the scale by one after the point (leading zeros too); past the
// bound, a digit before the point raises the scale by one, and one that is
// not 0 sets `sticky`. So the value is the decimal value of the text, and a
// text of digits alone is gathered exactly by the rule of 6,553 x 2^48.
void GatherDigit(int digit, bool after_point, Gathered& g, bool& sticky) {
  if (g.v < kGatherBound) {
    g.v = g.v * 10 + static_cast<unsigned>(digit);
    if (after_point) --g.scale;
  } else {
    if (!after_point) ++g.scale;
    sticky |= digit != 0;
  }
}

// The digits and the point: v and the scale they give.
void ReadSignificand(TextReader& reader, Gathered& g) {
  bool point = false;
  bool sticky = false;
  for (char c = reader.Peek(); IsDigit(c) || (c == '.' && !point); c = reader.Peek()) {
    reader.Take();
    if (c == '.') {
      point = true;
    } else {
      GatherDigit(c - '0', point, g, sticky);
    }
  }
  if (sticky) g.v |= 1;
}

// The power of ten after "E" or "D"; 0 without one.
std::int64_t ReadExponent(TextReader& reader) {
  const char c = reader.Peek();
  if (c != 'E' && c != 'D') return 0;
  reader.Take();
  const bool negative = ReadSign(reader);
  std::int64_t exponent = 0;
  for (char d = reader.Peek(); IsDigit(d); d = reader.Peek()) {
    reader.Take();
    // Far past any power that can matter; the cap keeps the sum in range.
    if (exponent < 100'000) exponent = exponent * 10 + (d - '0');
  }
  return negative ? -exponent : exponent;
}

// The text read by the reader's rule, in its three stages.
Gathered Gather(std::string_view text) {
  TextReader reader(text);
  Gathered g;
  g.negative = ReadSign(reader);
  ReadSignificand(reader, g);
  g.scale += ReadExponent(reader);
  return g;
}

// v x 10^scale held to 56 bits: v rounded, then multiplied or divided by the
// power of ten held to 56 bits and rounded again. nullopt is an overflow;
// a zero significand stands for a value below 2^-128.
std::optional<Binary56> Scale(const Gathered& g) {
  const Binary56 v = Round56(g.v, 0);
  if (g.scale == 0) return v;
  if (g.scale > 0) {
    if (g.scale > kMaxMultiplierPower) return std::nullopt;
    const Binary56 p = kPow10[g.scale];
    const Binary56 product = Round56(U128{v.sig} * p.sig, v.exp + p.exp);
    if (std::bit_width(product.sig) + product.exp > 127) return std::nullopt;
    return product;
  }
  if (g.scale < -kMaxDivisorPower) return Binary56{};
  const Binary56 a = Normalize(v);
  const Binary56 p = kPow10[-g.scale];
  // (2^55 .. 2^56) x 2^64 / (2^55 .. 2^56): a quotient of 64 or 65 bits.
  const U128 numerator = U128{a.sig} << 64;
  const U128 quotient = numerator / p.sig;
  return Round56(quotient, a.exp - 64 - p.exp, numerator % p.sig != 0);
}

// The 56-bit value rounded to a Single (as binary32 bits, no sign), ties to
// even; nullopt where it reaches 2^127. Values below 2^-128 become 0, and
// values below 2^-126 take binary32's coarser steps there, rounded once.
std::optional<std::uint32_t> RoundToSingle(Binary56 x) {
  if (x.sig == 0) return 0u;
  const Binary56 a = Normalize(x);
  const int b = a.exp + 55;  // 2^b <= value < 2^(b+1)
  if (b < -128) return 0u;
  if (b < -126) return static_cast<std::uint32_t>(ShiftRoundEven(a.sig, -149 - a.exp));
  // The 32 lower bits of the 56 decide.
  std::uint64_t sig = static_cast<std::uint64_t>(ShiftRoundEven(a.sig, 32));
  int exp = a.exp + 32;
  if (sig == (1u << 24)) {
    sig >>= 1;
    ++exp;
  }
  if (exp + 24 > 127) return std::nullopt;
  return static_cast<std::uint32_t>(exp + 150) << 23 |
         (static_cast<std::uint32_t>(sig) & 0x7FFFFFu);
}

}  // namespace

std::string SingleToText(Single x) {
  char text[16];
  char* end = text;
  *end++ = x.ToFloat() < 0 ? '-' : ' ';
  const std::uint32_t magnitude = x.Bits() & 0x7FFFFFFFu;
  if (magnitude == 0) {
    *end++ = '0';
  } else {
    end = WriteBody(RoundToSevenDigits(ScaleToWholeNumber(magnitude)), end);
  }
  return std::string(text, end);
}

std::string NumberPrintItem(Single x) {
  std::string item = SingleToText(x);
  item += ' ';
  return item;
}

std::optional<Single> CheckedDigitsToSingle(std::string_view text) {
  const Gathered g = Gather(text);
  if (g.v == 0) return Single();
  if (g.scale == 0 && g.v < (1u << 24)) {  // the usual reading: exact as it stands
    const float magnitude = static_cast<float>(g.v);
    return Single::FromFloat(g.negative ? -magnitude : magnitude);
  }
  const std::optional<Binary56> scaled = Scale(g);
  if (!scaled) return std::nullopt;
  std::optional<std::uint32_t> bits = RoundToSingle(*scaled);
  if (!bits) return std::nullopt;
  if (g.negative && *bits != 0) *bits |= 0x80000000u;
  return Single::FromFloat(BitCast<float>(*bits));
}

Single DigitsToSingle(std::string_view text) {
  if (auto value = CheckedDigitsToSingle(text)) return *value;
  Fail(kOverflow);
}

}  // namespace quillmere
