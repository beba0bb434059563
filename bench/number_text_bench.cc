// SingleToText and DigitsToSingle for the readings the program shows and for
// the magnitudes that take the widest arithmetic.
#include <benchmark/benchmark.h>

#include <string>

#include "console/number_text.h"

namespace quillmere {
namespace {

// Read through a volatile: DoNotOptimize on a Single lvalue lets GCC 12 read
// a stack slot it never wrote, which timed garbage instead of `x`.
float Opaque(float f) {
  volatile float v = f;
  return v;
}

void BM_SingleToText(benchmark::State& state, float x) {
  for (auto _ : state) {
    const Single v = Single::FromFloat(Opaque(x));
    std::string text = SingleToText(v);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK_CAPTURE(BM_SingleToText, reading_2110, 2110.0f);
BENCHMARK_CAPTURE(BM_SingleToText, minutes_60, 60.0f);
BENCHMARK_CAPTURE(BM_SingleToText, third, 1.0f / 3);
BENCHMARK_CAPTURE(BM_SingleToText, exponent_form_12345678, 12345678.0f);
// Above 2^28 N comes from a 128-bit division; the largest takes 5^30.
BENCHMARK_CAPTURE(BM_SingleToText, largest, 0x1.fffffep126f);
// Below 2^-122 the product m x 5^k needs more than 128 bits.
BENCHMARK_CAPTURE(BM_SingleToText, smallest, 0x1p-128f);
BENCHMARK_CAPTURE(BM_SingleToText, tiny_normal, 0x1.234566p-126f);

void BM_DigitsToSingle(benchmark::State& state, const char* text) {
  const std::string digits = text;
  for (auto _ : state) {
    std::string_view t = digits;
    benchmark::DoNotOptimize(t);
    Single value = DigitsToSingle(t);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(BM_DigitsToSingle, reading_2110, "2110");
BENCHMARK_CAPTURE(BM_DigitsToSingle, eight_digits, "16777217");
BENCHMARK_CAPTURE(BM_DigitsToSingle, twenty_digits, "12345678901234567890");
// Every digit past the twentieth is scanned; 10^19 then multiplies.
BENCHMARK_CAPTURE(BM_DigitsToSingle, thirty_nine_digits, "170141173319264429905852091742258462720");
BENCHMARK_CAPTURE(BM_DigitsToSingle, negative_exponent, "1.234567E-38");

}  // namespace
}  // namespace quillmere
