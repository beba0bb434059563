// ConvertCounter and the fast block loop against the loop one pass at a
// time, for any tape type, speed, one-hour reading and counter reading, and
// for windings resumed between any two pass counts. Small limits go to
// ConvertCounterByBlocks itself; the rest to a walk of the plain loop kept
// every 4096 passes, so that no input takes more than 4096 plain passes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/counter_model.h"
#include "model/winding.h"

using namespace quillmere;

namespace {

constexpr float kStartRadius[] = {3.00025f, 1.25025f};
constexpr float kLengthPerMinute[] = {1950, 975, 650};
constexpr std::int64_t kEvery = 4096;

// The loop in plain binary32, with its counter.
struct Plain {
  float r, l = 0, j = 1;
  std::int64_t passes = 0;
  bool Pass() {  // false, and nothing changed, when the pass changes nothing
    static volatile float volatile_thickness = 0.0005f, volatile_winding = 15.70795f;
    const float thickness = volatile_thickness, winding = volatile_winding;
    const float next_l = (thickness * 5.0f + r) * winding * 10.0f + l;
    const float next_r = thickness * 10.0f + r;
    if (next_l == l && next_r == r) return false;
    l = next_l, r = next_r, j = j + 10.0f, ++passes;
    return true;
  }
};

// The loop's state after every kEvery passes, up to the fixed point (last).
const std::vector<Plain>& Kept(int t) {
  static std::vector<Plain> kept[2];
  std::vector<Plain>& states = kept[t - 1];
  if (states.empty()) {
    Plain plain{kStartRadius[t - 1]};
    states.push_back(plain);
    while (plain.Pass()) {
      if (plain.passes % kEvery == 0) states.push_back(plain);
    }
    states.push_back(plain);
  }
  return states;
}

// The state after `k` passes, or at the fixed point if that comes first.
Plain After(int t, std::int64_t k) {
  const std::vector<Plain>& states = Kept(t);
  const auto i = static_cast<std::size_t>(std::min<std::int64_t>(k / kEvery, states.size() - 1));
  Plain plain = states[i];
  while (plain.passes < k && plain.Pass()) {
  }
  return plain;
}

// The length the loop winds for limit n, its counter compared as it goes.
float LengthFor(int t, float n) {
  const std::vector<Plain>& states = Kept(t);
  std::size_t i = 0;
  while (i + 1 < states.size() && states[i + 1].j <= n) ++i;
  Plain plain = states[i];
  while (plain.j <= n && plain.Pass()) {
  }
  return plain.l;
}

template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = std::min(sizeof value, size);
  std::memcpy(&value, data, n);
  data += n, size -= n;
  return value;
}

// A whole number of 1 or more, below 2^127, from any bits: small ones
// often, the whole float range too.
float Reading(std::uint32_t bits, std::uint8_t kind) {
  if (kind % 2 == 0) return static_cast<float>(1 + bits % (1u << (kind % 25)));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  f = std::fabs(f);
  if (!(f >= 1 && f < 0x1p127f)) return static_cast<float>(1 + bits % (1u << 24));
  return std::floor(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto choice = Take<std::uint8_t>(data, size);
  const int t = 1 + choice % 2;
  const int s = 1 + (choice / 2) % 3;
  const TapeType type = static_cast<TapeType>(t);  // numbered as the tables count
  const Speed speed = static_cast<Speed>(s);
  const auto entered_bits = Take<std::uint32_t>(data, size);
  const float entered = choice & 0x80 ? static_cast<float>(entered_bits % 100000) : 0;
  const auto kind = Take<std::uint8_t>(data, size);
  const float reading = Reading(Take<std::uint32_t>(data, size), kind);

  const Calibration calibration = Calibrate(type, speed, Single::FromFloat(entered));
  const float minutes =
      ConvertCounter(type, speed, Single::FromFloat(reading), calibration).ToFloat();
  const float product = reading * calibration.scale_factor.ToFloat();
  const float n = product < 0x1p127f ? product : 0x1p127f;
  if (n < 0x1p17f) {
    if (!(ConvertCounterByBlocks(type, speed, Single::FromFloat(reading), calibration).ToFloat() ==
          minutes)) {
      std::abort();
    }
  }
  if (!(std::floor(LengthFor(t, n) / kLengthPerMinute[s - 1] + 0.5f) == minutes)) std::abort();

  // Two pass counts anywhere up to the fixed point and a little past it.
  const std::int64_t settled = Kept(t).back().passes;
  const std::int64_t a = Take<std::uint32_t>(data, size) % (settled + 10);
  const std::int64_t b = a + Take<std::uint32_t>(data, size) % (settled + 10 - a);
  const Plain from = After(t, a), to = After(t, b);
  const Winding want{Single::FromFloat(to.r), Single::FromFloat(to.l)};
  const Winding start{Single::FromFloat(from.r), Single::FromFloat(from.l)};
  if (!(WindBlocks(start, b - from.passes) == want) || !(WindBlocks(type, b) == want)) std::abort();
  return 0;
}
