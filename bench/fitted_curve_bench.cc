// A fitted curve's conversion, inverse and fit, beside the built-in model's conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "model/counter_model.h"
#include "model/fitted_curve.h"
#include "model/speed_change.h"

namespace quillmere {
namespace {

// Inputs through a volatile, so that nothing is folded at compile time.
double Opaque(double x) {
  volatile double v = x;
  return v;
}

// A T-120-like take-up curve: an hour at about 3500, two at about 6300.
constexpr FittedCurve kCurve{.a = 0.8, .b = 4e-5};
constexpr SpeedChange kToEp[] = {{2890, Speed::kEPorLP}};
constexpr TapeType kT120 = TapeType::kT120;
constexpr Speed kSP = Speed::kSP;

// Whole minutes at a reading, at one speed and across one change.
void BM_CurveMinutes(benchmark::State& state, bool changed) {
  const Speeds speeds = changed ? Speeds{.start = kSP, .changes = kToEp} : Speeds{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(CurveWholeMinutes(CurveSeconds(kCurve, Opaque(5000), speeds)));
  }
}
BENCHMARK_CAPTURE(BM_CurveMinutes, one_speed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CurveMinutes, sp_then_ep, true)->Unit(benchmark::kMicrosecond);

// The built-in model at the same reading of a T-120 at SP, and across the
// same change, which winds the tape twice: to the change and to the reading.
void BM_BuiltInMinutes(benchmark::State& state, bool changed) {
  const Calibration calibration = Calibrate(kT120, kSP, Single::FromFloat(0));
  const Speeds speeds = changed ? Speeds{.start = kSP, .changes = kToEp} : Speeds{};
  for (auto _ : state) {
    const Single c = Single::FromFloat(static_cast<float>(Opaque(5000)));
    benchmark::DoNotOptimize(ConvertCounterAcross(kT120, c, calibration, speeds));
  }
}
BENCHMARK_CAPTURE(BM_BuiltInMinutes, one_speed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuiltInMinutes, sp_then_ep, true)->Unit(benchmark::kMicrosecond);

// The first reading reaching 100 minutes (past the change, on an EP section).
void BM_FirstReadingOnCurve(benchmark::State& state) {
  const Speeds speeds{.start = kSP, .changes = kToEp};
  for (auto _ : state) {
    benchmark::DoNotOptimize(FirstReadingOnCurve(kCurve, Opaque(100), speeds));
  }
}
BENCHMARK(BM_FirstReadingOnCurve)->Unit(benchmark::kMicrosecond);

// The fit of `range(0)` points spread over the tape, a little off the curve,
// across the change.
void BM_FitCurve(benchmark::State& state) {
  const Speeds speeds{.start = kSP, .changes = kToEp};
  std::vector<KnownTime> points;
  std::uint32_t noise = 1;
  for (std::int64_t i = 1; i <= state.range(0); ++i) {
    const double reading = 7000.0 * static_cast<double>(i) / static_cast<double>(state.range(0));
    noise = noise * 1103515245u + 12345u;
    points.push_back({reading, CurveSeconds(kCurve, reading, speeds) + (noise >> 24) / 64.0 - 2});
  }
  for (auto _ : state) benchmark::DoNotOptimize(FitCurve(points, speeds));
  state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_FitCurve)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere
