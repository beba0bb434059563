// ConvertCounter against the block loop made one pass at a time in plain binary32.
#include <benchmark/benchmark.h>

#include <map>

#include "model/counter_model.h"
#include "model/tape_tables.h"

namespace quillmere {
namespace {

// Inputs are read through volatiles: DoNotOptimize on a float or a Single
// lvalue lets GCC 12 read a stack slot it never wrote, so the benchmark would
// time whatever garbage was there.
float Opaque(float f) {
  volatile float v = f;
  return v;
}

// The same passes as the model, in plain floats without any of its types or
// checks: the speed of the chained additions themselves.
float ReferenceLoop(float radius, float limit) {
  const float thickness = Opaque(0.0005f), winding = Opaque(15.70795f);
  float l = 0, j = 1;
  while (j <= limit) {
    const float x = (thickness * 5.0f + radius) * winding;
    l = x * 10.0f + l;
    radius = thickness * 10.0f + radius;
    j = j + 10.0f;
  }
  return l;
}

// The same passes a given number of times: for a limit the loop's own test
// never passes.
float CountedReferenceLoop(float radius, long passes) {
  const float thickness = Opaque(0.0005f), winding = Opaque(15.70795f);
  float l = 0, j = 1;
  for (long k = 0; k < passes; ++k) {
    const float x = (thickness * 5.0f + radius) * winding;
    l = x * 10.0f + l;
    radius = thickness * 10.0f + radius;
    j = j + 10.0f;
  }
  benchmark::DoNotOptimize(j);
  return l;
}

// The passes ConvertCounter makes for T-60 with the table calibration: while
// j <= limit, and at most until a pass changes nothing (from 2^28 on j + 10
// rounds back to j). Above 2^24 j no longer grows by exactly 10, so this is
// counted, not computed.
long PassesFor(float limit) {
  static std::map<float, long> known;
  if (auto found = known.find(limit); found != known.end()) return found->second;
  const float thickness = Opaque(0.0005f), winding = Opaque(15.70795f);
  float r = 3.00025f, l = 0, j = 1;
  long passes = 0;
  while (j <= limit) {
    const float x = (thickness * 5.0f + r) * winding;
    const float next_l = x * 10.0f + l, next_r = thickness * 10.0f + r, next_j = j + 10.0f;
    if (next_j == j && next_r == r && next_l == l) break;
    l = next_l, r = next_r, j = next_j;
    ++passes;
  }
  return known[limit] = passes;
}

void BM_ConvertCounter(benchmark::State& state, TapeType t, Speed s, float reading) {
  const Calibration calibration = Calibrate(t, s, Single::FromFloat(0));
  for (auto _ : state) {
    const Single c = Single::FromFloat(Opaque(reading));
    benchmark::DoNotOptimize(ConvertCounter(t, s, c, calibration));
  }
  state.counters["passes"] = static_cast<double>(PassesFor(reading));
}

// The plain loop for the same reading: the fastest a loop of one pass at a
// time can go, the speed ConvertCounter ran at before it made many passes at
// a time.
void BM_Reference(benchmark::State& state, float reading) {
  const long passes = PassesFor(reading);
  // Below the fixed point the loop's own test ends it; at the fixed point it
  // runs the passes until the one that changes nothing.
  const bool counted = reading >= 0x1p28f;
  for (auto _ : state) {
    const float radius = Opaque(3.00025f);
    benchmark::DoNotOptimize(counted ? CountedReferenceLoop(radius, passes)
                                     : ReferenceLoop(radius, Opaque(reading)));
  }
  state.counters["passes"] = static_cast<double>(passes);
}

// T-60 at SP with the table's calibration, so the reading is the limit.
#define QUILLMERE_CONVERSION(name, reading)                                       \
  BENCHMARK_CAPTURE(BM_ConvertCounter, name, TapeType::kT60, Speed::kSP, reading) \
      ->Unit(benchmark::kMicrosecond);                                            \
  BENCHMARK_CAPTURE(BM_Reference, name, reading)->Unit(benchmark::kMicrosecond)

QUILLMERE_CONVERSION(typical_2110, 2110.0f);
QUILLMERE_CONVERSION(reading_1e6, 1e6f);
QUILLMERE_CONVERSION(reading_1e7, 1e7f);
QUILLMERE_CONVERSION(just_below_2pow28, 268435440.0f);
QUILLMERE_CONVERSION(fixed_point_limit, 300000000.0f);
// The last reading whose passes all run one by one (17897; from pass 17898
// on, the length's unit allows stretches).
QUILLMERE_CONVERSION(before_first_stretch, 178970.0f);

}  // namespace
}  // namespace quillmere

BENCHMARK_MAIN();
