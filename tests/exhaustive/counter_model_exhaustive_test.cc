// Sweeps of the conversion against the block loop made one pass at a time:
// every counter value's pass count, the states along the whole loop, the
// minutes for every reading up to a million, and random readings far beyond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/counter_model.h"
#include "model/winding.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

Single S(float f) { return Single::FromFloat(f); }

constexpr float kStartRadius[] = {3.00025f, 1.25025f};  // by tape type
constexpr float kLengthPerMinute[] = {1950, 975, 650};  // by speed

// The block loop in plain binary32, one pass at a time, with its counter.
class PlainLoop {
 public:
  explicit PlainLoop(int t) : r_(kStartRadius[t - 1]) {}

  // One pass; false (and nothing changed) when the pass changes nothing.
  bool Pass() {
    const float x = (thickness_ * 5.0f + r_) * winding_;
    const float next_l = x * 10.0f + l_;
    const float next_r = thickness_ * 10.0f + r_;
    if (next_l == l_ && next_r == r_) return false;
    l_ = next_l, r_ = next_r, j_ = j_ + 10.0f;
    ++passes_;
    return true;
  }
  // Passes while J <= n and a pass changes something.
  void RunTo(float n) {
    while (j_ <= n && Pass()) {
    }
  }
  void RunPasses(std::int64_t k) {
    while (passes_ < k && Pass()) {
    }
  }

  Winding State() const { return {S(r_), S(l_)}; }
  std::int64_t passes() const { return passes_; }
  float length() const { return l_; }

 private:
  // Read through volatiles, so that no pass is folded at compile time.
  static inline volatile float volatile_thickness = 0.0005f, volatile_winding = 15.70795f;
  const float thickness_ = volatile_thickness, winding_ = volatile_winding;
  float r_, l_ = 0, j_ = 1;
  std::int64_t passes_ = 0;
};

float PlainMinutes(float length, int s) {
  return std::floor(length / kLengthPerMinute[s - 1] + 0.5f);
}

// The biased exponent: 0 for zero, else one number per binade.
std::uint32_t Binade(Single x) { return x.Bits() >> 23; }

// Reports at most a few mismatches of a sweep, then says how many there were.
class Mismatches {
 public:
  ~Mismatches() {
    if (count_ > kShown) ADD_FAILURE() << count_ << " mismatches in all";
  }
  bool Check(bool same) {
    if (!same) ++count_;
    return same || count_ > kShown;
  }

 private:
  static constexpr int kShown = 5;
  int count_ = 0;
};

// FNV-1a over the bits of each minutes value, in the order a sweep makes
// them. The plain loop is built for the same processor as the conversion, so
// a deviation both share would pass against it; a sweep's digest is compared
// with the one it gave on amd64.
class MinutesDigest {
 public:
  void Add(Single minutes) {
    for (std::uint32_t bits = minutes.Bits(), i = 0; i < 4; ++i, bits >>= 8) {
      hash_ = (hash_ ^ (bits & 0xFF)) * 0x100000001B3u;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

::testing::AssertionResult SameWinding(const Winding& got, const Winding& want) {
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "R " << got.radius.ToFloat() << " L " << got.length.ToFloat() << ", the loop gives R "
         << want.radius.ToFloat() << " L " << want.length.ToFloat();
}

// J counts 1, 11, 21, ... and then by rounded steps up to 2^28, where it
// stays. Every value it takes is passed by one more pass than the float just
// below it; fractions below 2^23 change nothing.
TEST(CounterModelSweep, EveryCounterValueGivesItsPassCount) {
  Mismatches mismatches;
  float j = 1;
  std::int64_t k = 0;  // passes before the one with this j
  for (;; ++k) {
    const std::int64_t got = BlockPasses(S(j));
    const std::int64_t below = BlockPasses(S(std::nextafter(j, 0.0f)));
    const std::int64_t fraction = j < 0x1p23f ? BlockPasses(S(j + 0.5f)) : k + 1;
    if (!mismatches.Check(got == k + 1 && below == k && fraction == k + 1)) {
      ADD_FAILURE() << "J = " << j << " (pass " << k << "): " << below << ", " << got << ", "
                    << fraction;
    }
    const float next = j + 10.0f;
    if (next == 0x1p28f) break;
    j = next;
  }
  EXPECT_EQ(j, 0x1p28f - 16);
  EXPECT_EQ(k + 1, 24326963);  // the last pass that J's own test ends
  for (float n : {0x1p28f, 0x1p28f + 32, 1e12f, 0x1.fffffep126f}) {
    EXPECT_EQ(BlockPasses(S(n)), kUntilSettled) << n;
  }
  for (float n : {0.0f, 0x1p-126f, 0.5f, 0.999f}) EXPECT_EQ(BlockPasses(S(n)), 0) << n;
}

// Every state from the start to the fixed point is compared where it falls on
// one of the samples: resumed from the previous sample of a dense chain
// (gaps of 1 to 128 passes), resumed from the previous sample of a sparse
// chain (gaps up to 2^20), from the start of the tape at the sparse samples
// and at every binade edge of R and L (the passes on both sides of it).
TEST(CounterModelSweep, StatesAlongTheWholeLoop) {
  for (int t : {1, 2}) {
    SCOPED_TRACE(t);
    Mismatches mismatches;
    std::mt19937_64 random(t);
    PlainLoop plain(t);
    struct Chain {
      Winding state;
      std::int64_t at = 0;
      std::int64_t next = 1;
    };
    Chain dense{plain.State()}, sparse{plain.State()};
    auto compare = [&](Chain& chain, const Winding& want, std::int64_t k) {
      if (!mismatches.Check(SameWinding(WindBlocks(chain.state, k - chain.at), want))) {
        ADD_FAILURE() << "resumed from pass " << chain.at << " to pass " << k;
      }
      chain.state = want, chain.at = k;
    };
    auto compare_from_start = [&](const Winding& want, std::int64_t k) {
      if (!mismatches.Check(SameWinding(WindBlocks(TypeNumbered(t), k), want))) {
        ADD_FAILURE() << "from the start to pass " << k;
      }
    };
    std::int64_t edges = 0;
    bool after_edge = false;
    for (;;) {
      const Winding before = plain.State();
      if (!plain.Pass()) break;
      const std::int64_t k = plain.passes();
      const Winding now = plain.State();
      const bool edge = Binade(now.radius) != Binade(before.radius) ||
                        Binade(now.length) != Binade(before.length);
      if (edge) {
        ++edges;
        compare(dense, before, k - 1);
        compare_from_start(before, k - 1);
        compare_from_start(now, k);
      }
      if (edge || after_edge || k == dense.next) {
        compare(dense, now, k);
        dense.next = k + 1 + static_cast<std::int64_t>(random() % 128);
      }
      after_edge = edge;
      if (k == sparse.next) {
        compare(sparse, now, k);
        compare_from_start(now, k);
        sparse.next =
            k + 1 + static_cast<std::int64_t>(random() % (std::int64_t{1} << (random() % 21)));
      }
    }
    const std::int64_t settled = plain.passes();
    const Winding fixed = plain.State();
    EXPECT_EQ(fixed, (Winding{S(0x1p17f), S(0x1p49f)}));
    EXPECT_GT(settled, 35000000);
    EXPECT_GE(edges, 58);  // R from 2^0 or 2^1 to 2^17, L from 2^7 or 2^8 to 2^49
    // The last changing pass, and any count from there on, ends at the fixed point.
    for (std::int64_t k : {settled, settled + 1, 2 * settled, kUntilSettled}) {
      EXPECT_TRUE(SameWinding(WindBlocks(TypeNumbered(t), k), fixed)) << k;
    }
    compare(sparse, fixed, settled);
    EXPECT_NE(WindBlocks(TypeNumbered(t), settled - 1), fixed);
  }
}

// For every reading from 1 to a million, and each tape type, speed and
// calibration below: the pass count is the one J's steps of exactly 10 give,
// the winding after it is the loop's (as the fast loop resumes from one
// reading to the next), and for every reading up to 20,000 and every 97th
// beyond, ConvertCounter gives the loop's minutes, and all of them the digest
// they gave on amd64 (the worked examples among them: each default
// calibration up to 20,000).
TEST(CounterModelSweep, MinutesForEveryReadingToAMillion) {
  struct Case {
    int t, s;
    float entered;  // 0: the table's one-hour reading
  };
  // The default for each pair, then typed readings: factors of 1.055, about
  // 2.567 and 3, 1.015 and, from 3501, one just below 1.
  const Case cases[] = {
      {1, 1, 0},    {1, 2, 0},   {1, 3, 0},   {2, 1, 0},    {2, 2, 0},    {2, 3, 0},
      {1, 1, 2000}, {1, 3, 300}, {2, 2, 700}, {2, 3, 1500}, {2, 1, 3501},
  };
  MinutesDigest digest;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " " << c.s << " " << c.entered);
    Mismatches mismatches;
    const Calibration calibration = Calibrate(TypeNumbered(c.t), SpeedNumbered(c.s), S(c.entered));
    PlainLoop plain(c.t);
    Winding fast{S(kStartRadius[c.t - 1]), S(0)};
    std::int64_t fast_at = 0;
    for (int reading = 1; reading <= 1000000; ++reading) {
      const float n = static_cast<float>(reading) * calibration.scale_factor.ToFloat();
      ASSERT_LT(n, 16777220.0f);  // below which J counts by exactly 10
      const std::int64_t passes = n < 1 ? 0 : (static_cast<std::int64_t>(n) - 1) / 10 + 1;
      plain.RunPasses(passes);
      if (!mismatches.Check(BlockPasses(S(n)) == passes)) {
        ADD_FAILURE() << "reading " << reading << ": " << BlockPasses(S(n)) << " passes, not "
                      << passes;
      }
      if (passes != fast_at) {
        fast = WindBlocks(fast, passes - fast_at), fast_at = passes;
        if (!mismatches.Check(SameWinding(fast, plain.State()))) {
          ADD_FAILURE() << "reading " << reading;
        }
      }
      if (reading <= 20000 || reading % 97 == 0) {
        const Single converted =
            ConvertCounter(TypeNumbered(c.t), SpeedNumbered(c.s), S(reading), calibration);
        digest.Add(converted);
        const float minutes = converted.ToFloat();
        if (!mismatches.Check(minutes == PlainMinutes(plain.length(), c.s))) {
          ADD_FAILURE() << "reading " << reading << ": " << minutes << " minutes, not "
                        << PlainMinutes(plain.length(), c.s);
        }
      }
    }
  }
  EXPECT_EQ(digest.value(), 0x9744028C93AE5D76u) << std::hex << digest.value();
}

// Random readings up to 10^12 and beyond 2^28, with random one-hour readings,
// in the order of their limits, so that one walk of the loop (with its own
// counter) serves them all; their minutes give the digest they gave on amd64.
TEST(CounterModelSweep, RandomReadingsFarBeyondTheCounter) {
  MinutesDigest digest;
  for (int t : {1, 2}) {
    SCOPED_TRACE(t);
    Mismatches mismatches;
    std::mt19937_64 random(100 + t);
    struct Reading {
      float n;
      int s;
      Calibration calibration;
      float reading;
    };
    std::vector<Reading> readings;
    for (int i = 0; i < 4000; ++i) {
      const int s = 1 + static_cast<int>(random() % 3);
      const float entered = i % 4 == 0 ? 0 : static_cast<float>(1 + random() % 20000);
      const Calibration calibration = Calibrate(TypeNumbered(t), SpeedNumbered(s), S(entered));
      // Log-uniform up to 10^12, with one in eight up to 10^38.
      const double top = i % 8 == 0 ? 38 : 12;
      const double x = std::pow(10.0, std::uniform_real_distribution<double>(0, top)(random));
      const float reading = std::max(1.0f, std::floor(static_cast<float>(x)));
      const float product = reading * calibration.scale_factor.ToFloat();
      // A product past the range is a limit no counter reaches.
      const float n = product < 0x1p127f ? product : 0x1p127f;
      readings.push_back({n, s, calibration, reading});
    }
    std::sort(readings.begin(), readings.end(),
              [](const Reading& a, const Reading& b) { return a.n < b.n; });
    PlainLoop plain(t);
    int beyond = 0;
    for (const Reading& r : readings) {
      plain.RunTo(r.n);
      beyond += r.n >= 0x1p28f;
      const Single converted =
          ConvertCounter(TypeNumbered(t), SpeedNumbered(r.s), S(r.reading), r.calibration);
      digest.Add(converted);
      const float minutes = converted.ToFloat();
      if (!mismatches.Check(minutes == PlainMinutes(plain.length(), r.s))) {
        ADD_FAILURE() << "reading " << r.reading << " x " << r.calibration.scale_factor.ToFloat()
                      << ", speed " << r.s << ": " << minutes << ", not "
                      << PlainMinutes(plain.length(), r.s);
      }
    }
    EXPECT_GT(beyond, 300);
  }
  EXPECT_EQ(digest.value(), 0xC22790858859F057u) << std::hex << digest.value();
}

}  // namespace
}  // namespace quillmere
