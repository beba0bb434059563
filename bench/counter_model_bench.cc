// ConvertCounter against a plain binary32 loop of the same four dependent operations.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/opaque.h"
#include "model/counter_model.h"
#include "model/tape_tables.h"

namespace quillmere {
namespace {

// The same passes as the model, in plain floats without any of its types or
// checks: the speed of the chained additions themselves.
float ReferenceLoop(float radius, float limit) {
  float thickness = 0.0005f, winding = 15.70795f;
  Opaque(thickness);
  Opaque(winding);
  float l = 0, j = 1;
  while (j <= limit) {
    const float x = (thickness * 5.0f + radius) * winding;
    l = x * 10.0f + l;
    radius = thickness * 10.0f + radius;
    j = j + 10.0f;
  }
  return l;
}

double Passes(float limit) { return std::floor((limit - 1) / 10) + 1; }

void BM_ConvertCounter(benchmark::State& state, int t, int s, float reading) {
  const Calibration calibration = Calibrate(t, s, Single::FromFloat(0));
  for (auto _ : state) {
    Single c = Single::FromFloat(reading);
    Opaque(c);
    Single minutes = ConvertCounter(t, s, calibration, c);
    Opaque(minutes);
  }
  // About 36 million passes at the fixed point for readings of 2^28 and more.
  const double passes = reading < 0x1p28f ? Passes(reading) : 36e6;
  state.counters["passes/s"] =
      benchmark::Counter(passes, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Reference(benchmark::State& state, float reading) {
  for (auto _ : state) {
    float limit = reading;
    Opaque(limit);
    float length = ReferenceLoop(3.00025f, limit);
    Opaque(length);
  }
  state.counters["passes/s"] =
      benchmark::Counter(Passes(reading), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_ConvertCounter, typical_T60_SP_2110, 1, 1, 2110.0f);
BENCHMARK_CAPTURE(BM_Reference, typical_2110, 2110.0f);
BENCHMARK_CAPTURE(BM_ConvertCounter, just_below_2pow28, 1, 1, 268435440.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reference, just_below_2pow28, 268435440.0f)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertCounter, fixed_point_limit, 1, 1, 300000000.0f)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillmere

BENCHMARK_MAIN();
