// SingleToText and DigitsToSingle for the readings the program shows and for
// the magnitudes that take the widest arithmetic.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/opaque.h"
#include "console/number_text.h"

namespace quillmere {
namespace {

void BM_SingleToText(benchmark::State& state, float x) {
  const Single value = Single::FromFloat(x);
  for (auto _ : state) {
    Single v = value;
    Opaque(v);
    std::string text = SingleToText(v);
    Opaque(text);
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
    Opaque(t);
    Single value = DigitsToSingle(t);
    Opaque(value);
  }
}
BENCHMARK_CAPTURE(BM_DigitsToSingle, reading_2110, "2110");
BENCHMARK_CAPTURE(BM_DigitsToSingle, eight_digits, "16777217");
BENCHMARK_CAPTURE(BM_DigitsToSingle, twenty_digits, "12345678901234567890");
// Every digit past the twentieth is scanned; 10^19 then multiplies.
BENCHMARK_CAPTURE(BM_DigitsToSingle, thirty_nine_digits,
                  "170141173319264429905852091742258462720");
BENCHMARK_CAPTURE(BM_DigitsToSingle, negative_exponent, "1.234567E-38");

}  // namespace
}  // namespace quillmere
