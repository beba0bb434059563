// Single: the program's one numeric type, binary32 with a top binade that overflows.
#pragma once

#include <cfloat>
#include <compare>
#include <cstdint>
#include <optional>

#include "console/single/bit_cast.h"
#include "console/single/failure.h"

#if defined(__FAST_MATH__)
#error "the arithmetic must round every operation as written: no fast-math"
#endif
// Each float operation must round to binary32 at once: x87 arithmetic
// (-m32 -mfpmath=387) keeps wider intermediates and would change the minutes.
// A processor's fused multiply-add is harmless: -ffp-contract=off keeps the
// compiler from fusing.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must not keep excess precision");

namespace quillmere {

// Zero, or a sign and a 24-bit significand, magnitudes from 2^-128 up to
// (1 - 2^-24) x 2^127. Held as binary32: from 2^-126 up the values are the
// binary32 normals, 2^127 and above is an overflow, and there is one zero.
class Single {
 public:
  constexpr Single() = default;
  // For constants and tests: `f` must already be a value of the range above.
  static constexpr Single FromFloat(float f) { return Single(f == 0 ? 0.0f : f); }

  constexpr float ToFloat() const { return value_; }
  constexpr std::uint32_t Bits() const { return BitCast<std::uint32_t>(value_); }
  constexpr bool IsZero() const { return value_ == 0; }

  // Comparison is exact and by value; with no minus zero and no NaN, the
  // binary32 comparison is exactly that.
  friend constexpr bool operator==(Single, Single) = default;
  friend constexpr std::partial_ordering operator<=>(Single a, Single b) {
    return a.value_ <=> b.value_;
  }
  // Spelled out, so that a loop test is one comparison and one branch.
  friend constexpr bool operator<(Single a, Single b) { return a.value_ < b.value_; }
  friend constexpr bool operator<=(Single a, Single b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>(Single a, Single b) { return a.value_ > b.value_; }
  friend constexpr bool operator>=(Single a, Single b) { return a.value_ >= b.value_; }

  friend Single operator+(Single a, Single b);
  friend Single operator*(Single a, Single b);
  friend Single operator/(Single a, Single b);
  friend std::optional<Single> CheckedMultiply(Single a, Single b);

 private:
  constexpr explicit Single(float f) : value_(f) {}
  float value_ = 0;
};

namespace detail {

// True for a normal binary32 below 2^127, the common result that needs no
// further thought; zero, tiny results and the top binade take the slow path.
inline bool IsPlainResult(float r) {
  const std::uint32_t magnitude = BitCast<std::uint32_t>(r) & 0x7FFFFFFFu;
  return magnitude - 0x00800000u < 0x7F000000u - 0x00800000u;
}

// The slow paths recompute the result exactly (or, for the quotient, rounded
// to 53 bits, which then rounds to 24 bits as the exact quotient would) and
// apply the range rules; nullopt is an overflow.
std::optional<float> Settle(double exact);
float SettleOrFail(double exact);

}  // namespace detail

// Zero, or a magnitude from 2^-126 up to below 2^127: a value no range rule changes.
inline bool IsInRange(Single x) { return x.IsZero() || detail::IsPlainResult(x.ToFloat()); }

inline Single operator+(Single a, Single b) {
  const float r = a.value_ + b.value_;
  if (detail::IsPlainResult(r)) [[likely]]
    return Single(r);
  return Single(detail::SettleOrFail(static_cast<double>(a.value_) + b.value_));
}

inline Single operator*(Single a, Single b) {
  const float r = a.value_ * b.value_;
  if (detail::IsPlainResult(r)) [[likely]]
    return Single(r);
  return Single(detail::SettleOrFail(static_cast<double>(a.value_) * b.value_));
}

// A zero divisor fails even when the dividend is zero too.
inline Single operator/(Single a, Single b) {
  if (b.value_ == 0) [[unlikely]]
    Fail(kDivisionByZero);
  const float r = a.value_ / b.value_;
  if (detail::IsPlainResult(r)) [[likely]]
    return Single(r);
  return Single(detail::SettleOrFail(static_cast<double>(a.value_) / b.value_));
}

// The product, or nullopt where it would overflow: for callers that must not end.
inline std::optional<Single> CheckedMultiply(Single a, Single b) {
  const float r = a.value_ * b.value_;
  if (detail::IsPlainResult(r)) [[likely]]
    return Single(r);
  if (auto settled = detail::Settle(static_cast<double>(a.value_) * b.value_)) {
    return Single(*settled);
  }
  return std::nullopt;
}

// Whole numbers are 16-bit: screen positions, indexes, lengths, codes, hertz.
inline constexpr int kWholeMin = -32768;
inline constexpr int kWholeMax = 32767;

// Exact for every whole number; `n` must lie in kWholeMin..kWholeMax.
Single FromWholeNumber(int n);
// Nearest whole number, halves away from zero; outside 16 bits is an overflow.
int ToWholeNumber(Single x);
// The greatest whole number not above x; exact, never fails.
Single WholePart(Single x);

}  // namespace quillmere
