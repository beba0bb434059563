// DigitsToSingle on any byte text: it never misbehaves, and for texts of
// digits it gives exactly what the two-stage rounding computed here gives
// (and, up to 16 significant digits, the binary32 nearest the number).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "console/single/failure.h"
#include "console/u128.h"

using namespace quillmere;

namespace {

// A value m x 2^e with m below 2^64 or so; rounds as the conversion does.
struct Binary {
  U128 m;
  int e;
};

int BitLength(U128 x) {
  int n = 0;
  while (x != 0) ++n, x >>= 1;
  return n;
}

// Nearest, ties to even, to `bits` significant bits.
Binary Round(Binary x, int bits) {
  const int excess = BitLength(x.m) - bits;
  if (excess <= 0) return x;
  const U128 half = U128{1} << (excess - 1);
  const U128 rest = x.m & ((U128{1} << excess) - 1);
  U128 kept = x.m >> excess;
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return Round({kept, x.e + excess}, bits);  // a carry may add a bit
}

bool AtLeast2To127(Binary x) { return x.m != 0 && BitLength(x.m) + x.e > 127; }

std::optional<float> Reference(std::string_view digits) {
  const U128 bound = U128{6553} << 48;
  U128 v = 0;
  std::size_t i = 0;
  while (i < digits.size() && v < bound) v = v * 10 + static_cast<unsigned>(digits[i++] - '0');
  const int d = static_cast<int>(digits.size() - i);
  bool sticky = false;
  for (; i < digits.size(); ++i) sticky |= digits[i] != '0';
  if (sticky) v |= 1;
  Binary x = Round({v, 0}, 56);
  if (d > 0) {
    if (d > 38) return std::nullopt;
    Binary power{1, 0};
    for (int k = 0; k < d; ++k) {  // 10^d exactly in pieces, then rounded
      power = Round({power.m * 10, power.e}, 100);
    }
    power = Round(power, 56);
    x = Round({x.m * power.m, x.e + power.e}, 56);
    if (AtLeast2To127(x)) return std::nullopt;
  }
  x = Round(x, 24);
  if (AtLeast2To127(x)) return std::nullopt;
  float f = static_cast<float>(static_cast<std::uint64_t>(x.m));
  for (int k = 0; k < x.e; ++k) f *= 2;  // exact: 24 bits stay 24 bits
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Any text: a result or an overflow, never anything else.
  try {
    const std::optional<Single> checked = CheckedDigitsToSingle(text);
    const Single ending = DigitsToSingle(text);
    if (!checked || !(*checked == ending)) std::abort();
  } catch (const Failure& failure) {
    if (failure.code != kOverflow || CheckedDigitsToSingle(text)) std::abort();
  }

  // Texts of digits only: the exact computation.
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  const std::size_t first = digits.find_first_not_of('0');
  const std::string significant = first == std::string::npos ? "" : digits.substr(first);
  const std::optional<float> expected = Reference(significant);
  const std::optional<Single> got = CheckedDigitsToSingle(digits);
  if (expected.has_value() != got.has_value()) std::abort();
  if (expected && got->ToFloat() != *expected) std::abort();
  if (expected && significant.size() <= 16 &&
      *expected != std::strtof(significant.c_str(), nullptr) && !significant.empty()) {
    std::abort();
  }
  return 0;
}
