#include "console/single/single.h"

#include <cassert>
#include <cmath>

namespace quillmere::detail {

std::optional<float> Settle(double exact) {
  // Exact results below 2^-128 become the one zero, and so does any zero.
  if (!(std::fabs(exact) >= 0x1p-128)) return 0.0f;
  const float rounded = static_cast<float>(exact);
  if (!(std::fabs(rounded) < 0x1p127f)) return std::nullopt;
  return rounded;
}

float SettleOrFail(double exact) {
  if (auto settled = Settle(exact)) return *settled;
  Fail(kOverflow);
}

}  // namespace quillmere::detail

namespace quillmere {

Single FromWholeNumber(int n) {
  assert(n >= kWholeMin && n <= kWholeMax);
  return Single::FromFloat(static_cast<float>(n));
}

int ToWholeNumber(Single x) {
  const float rounded = std::round(x.ToFloat());  // halves go away from zero
  if (rounded < kWholeMin || rounded > kWholeMax) Fail(kOverflow);
  return static_cast<int>(rounded);
}

Single WholePart(Single x) { return Single::FromFloat(std::floor(x.ToFloat())); }

}  // namespace quillmere
