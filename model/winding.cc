#include "model/winding.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>

#include "console/single/bit_cast.h"
#include "model/tape_tables.h"

// How many passes at a time, and why each jump is exact
// ======================================================
//
// One pass of the block loop, in binary32 with round-to-nearest-even:
//
//     X = fl(fl(h + R) * W)      h = fl(Thickness * 5), W the winding factor
//     Y = fl(X * 10)             the length of this pass
//     L = fl(Y + L)
//     R = fl(b + R)              b = fl(Thickness * 10) = 0x1.47ae16p-8
//     J = fl(J + 10)
//
// R and L after k passes depend on the tape type and k alone; the limit only
// decides k. So the work is in two parts: count the passes (A), then make
// them, many at a time where the roundings allow (B to E).
//
// A. The pass count. J takes the values 1, 11, 21, ... exactly while they
//    stay below 2^24. In a binade [2^e, 2^(e+1)) the floats are the
//    multiples of u = 2^(e-23), and fl(J + 10) is the multiple of u nearest
//    J + 10:
//      16777211 + 10 is halfway between 16777220 and 16777222; to even: 16777220.
//      [2^24, 2^25), u = 2: 10 is a multiple of u, steps of 10, the last
//        33554430, whose sum 33554440 is a float (u = 4 above 2^25).
//      [2^25, 2^26), u = 4: 33554440 = 8 * 4194305, and J + 10 for J a
//        multiple of 8 is halfway between J + 8 and J + 12; to even (J + 8
//        is the multiple of 8): steps of 8, ending exactly on 2^26.
//      [2^26, 2^27), u = 8: J + 8 is nearer than J + 16: steps of 8; the
//        last, 2^27 - 8, gives 2^27 + 2, which rounds to 2^27 (u = 16 above).
//      [2^27, 2^28), u = 16: J + 16 is nearer than J: steps of 16; the last,
//        2^28 - 16, gives 2^28 - 6, which rounds to 2^28.
//      From 2^28 on, u = 32 above: J + 10 rounds back to J.
//    Each stretch of equal steps is a row of kCounterStretches; the loop makes
//    one pass for every value of J up to the limit, so a limit n below 2^28
//    gives, in the row with the last start at or below n, the passes before
//    it plus (floor(n) - start) / step + 1.
//
// B. Facts used below. (1) Rounding is monotone: a <= a' gives fl(a) <= fl(a').
//    Every operand is 0 or more, so R never falls, and Y, a composition of
//    monotone roundings of R, never falls from one pass to the next.
//    (2) Let x be a float in the binade [2^e, 2^(e+1)), a multiple of
//    u = 2^(e-23), and d >= 0 with x + d < 2^(e+1). The floats around x + d
//    are multiples of u (2^(e+1) among them), so fl(x + d) = x + rho(d), rho(d)
//    the multiple of u nearest d, unless d is an odd multiple of u/2 (a tie,
//    where the parity of x would decide).
//
// C. The radius. Take R in its binade with unit u. b is never a tie there:
//    b = 0xa3d70b * 2^-31 is an odd multiple of 2^-31, and an odd multiple of
//    u/2 >= 2^-24 (R >= 1) is not (the code checks for ties all the same,
//    and makes such passes one by one). By (2), every
//    pass whose sum R + b stays below 2^(e+1) adds dR = rho(b), so after i such
//    passes R_i = R_0 + i * dR, a multiple of u; the passes that qualify are the
//    i >= 0 with R_0 + i * dR + b < 2^(e+1). From 2^17 on, u = 2^-6 and b < u/2:
//    dR = 0 and the radius never changes again.
//
// D. The length. Take L >= 2^27 in its binade [2^f, 2^(f+1)), unit v, and let
//    q = rho(Y_0) for the pass at hand (not a tie, or no jump). While a pass
//    has Y_i < (q + 1/2) v and L_i + Y_i < 2^(f+1), it adds exactly q v, by (2):
//    Y_i >= Y_0 > (q - 1/2) v by (1). Both conditions can only turn from true
//    to false as i grows (Y_i never falls and L_i grows), so if they hold for
//    pass m - 1 they hold for every pass before it, and m passes add m q v. The
//    largest such m is found by probes of pass m - 1 alone: R_(m-1) from C, then
//    Y with the loop's own roundings in the loop's own order. A guess from the
//    slope of Y (10 W dR a pass) lands within a few passes; galloping from it
//    and bisecting finds the exact end. Once dR = 0, Y stays Y_0 and only the
//    binade's end bounds m.
//
// E. Arithmetic. R_0 + i dR and L_0 + i q v are multiples of u (of v) no larger
//    than 2^(e+1) (2^(f+1)), so a double holds them exactly, and converting to
//    float is exact; so are (q + 1/2) v and 2^(f+1) - L_i, and comparing the
//    float Y_i with them. The pass counts are whole numbers below 2^24 in each
//    jump (C and D bound them by the binade), and exact in 64 bits.
//
// Below 2^27 the length's unit is 8 or less and Y grows by about 0.8 a pass,
// so a q lasts some 10 passes or fewer: those passes run one by one, which is
// faster there, and every one of them changes L (Y is at least 150). A pass that
// changes nothing (dR = 0 and q = 0, or a plain pass that changes nothing)
// ends the loop: every later pass would repeat it. With the constants here
// that happens at R = 2^17 and L = 2^49, for both tape types.

namespace quillmere {

namespace {

constexpr float kHalfBlockGrowth = Thickness.ToFloat() * 5.0f;  // h
constexpr float kBlockGrowth = Thickness.ToFloat() * 10.0f;     // b
constexpr float kWinding = kWindingFactor.ToFloat();
constexpr float kFirstStretchLength = 0x1p27f;

struct CounterStretch {
  std::int64_t start;   // the first value of J in the stretch
  std::int64_t step;    // what each pass adds to it
  std::int64_t passes;  // passes before the stretch
};

// The counter's stretches of equal steps below 2^28, as derived in A.
constexpr std::int64_t PassesBefore(std::int64_t start, std::int64_t step, std::int64_t next) {
  return (next - start + step - 1) / step;
}
constexpr std::int64_t kS1 = PassesBefore(1, 10, 16777220);
constexpr std::int64_t kS2 = kS1 + PassesBefore(16777220, 10, 33554440);
constexpr std::int64_t kS3 = kS2 + PassesBefore(33554440, 8, 1 << 27);
constexpr CounterStretch kCounterStretches[] = {
    {1, 10, 0}, {16777220, 10, kS1}, {33554440, 8, kS2}, {1 << 27, 16, kS3}};

// Y for radius r, rounded as the loop rounds it.
constexpr float PassLength(float r) {
  const float x = (kHalfBlockGrowth + r) * kWinding;
  return x * 10.0f;
}

// Where each tape type's loop first has L >= 2^27, and how many passes it
// takes there: the passes below, made once by the compiler, which rounds
// binary32 operations as the processor does.
struct Checkpoint {
  std::int64_t passes;
  Winding winding;
};
constexpr Checkpoint FirstStretchFrom(Single start) {
  float r = start.ToFloat(), l = 0;
  std::int64_t passes = 0;
  for (; l < kFirstStretchLength; ++passes) {
    l = PassLength(r) + l;
    r = kBlockGrowth + r;
  }
  return {passes, {Single::FromFloat(r), Single::FromFloat(l)}};
}
constexpr Checkpoint kCheckpoints[] = {FirstStretchFrom(StartRadius[0]),
                                       FirstStretchFrom(StartRadius[1])};
static_assert(std::size(kCheckpoints) == std::size(StartRadius));

// 2^e as a double; e well inside the double range.
double PowerOfTwo(int e) { return BitCast<double>(static_cast<std::uint64_t>(e + 1023) << 52); }

// The binade of a positive normal float: its unit in the last place, that
// unit's inverse, and the binade's top.
struct Binade {
  double unit;
  double inverse_unit;
  double top;
};
Binade BinadeOf(float x) {
  const int e = static_cast<int>(BitCast<std::uint32_t>(x) >> 23) - 127;
  return {PowerOfTwo(e - 23), PowerOfTwo(23 - e), PowerOfTwo(e + 1)};
}

// d rounded to a multiple of the binade's unit, or -1 for a tie (d an odd
// multiple of half the unit). Exact: d / unit is a power-of-two scaling.
double NearestMultiple(double d, const Binade& binade) {
  const double scaled = d * binade.inverse_unit;
  const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
  const double fraction = scaled - whole;
  if (fraction == 0.5) return -1;
  return (fraction < 0.5 ? whole : whole + 1) * binade.unit;
}

// The largest m in [0, limit] with valid(m), given that valid(0) holds and
// that valid(m) implies valid(m - 1). Gallops from `guess`, then bisects.
template <typename Valid>
std::int64_t LastValid(std::int64_t guess, std::int64_t limit, Valid valid) {
  guess = std::clamp<std::int64_t>(guess, 1, limit);
  std::int64_t lo = 0, hi = limit + 1;  // valid(lo); hi is past the end or not valid
  std::int64_t step = 1;
  if (valid(guess)) {
    lo = guess;
    while (lo < limit) {
      const std::int64_t probe = std::min(lo + step, limit);
      if (!valid(probe)) {
        hi = probe;
        break;
      }
      lo = probe;
      step *= 2;
    }
  } else {
    hi = guess;
    while (hi > 1) {
      const std::int64_t probe = std::max<std::int64_t>(hi - step, 1);
      if (valid(probe)) {
        lo = probe;
        break;
      }
      hi = probe;
      step *= 2;
    }
  }
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (valid(mid) ? lo : hi) = mid;
  }
  return lo;
}

// The number of whole i >= 0 with i * step < room, for step > 0 and both
// exact multiples of a power of two whose quotient is below 2^24: the double
// quotient is then within one of the exact one, and i * step is exact, so
// one comparison settles it.
std::int64_t PassesBelow(double room, double step) {
  if (!(room > 0)) return 0;
  const auto whole = static_cast<std::int64_t>(room / step);
  return static_cast<double>(whole) * step < room ? whole + 1 : whole;
}

// The radius in its binade, as in C: the step dR (-1 for a tie), and how many
// more passes keep the sum R + b inside the binade.
struct RadiusStretch {
  double step;
  double inverse_slope;  // passes per unit of Y: 1 / (10 W dR)
  std::int64_t passes;
};
RadiusStretch RadiusStretchFrom(float r) {
  const Binade binade = BinadeOf(r);
  const double dr = NearestMultiple(kBlockGrowth, binade);
  // With a tie every pass is made on its own, and each looks at the binade
  // anew; with dR = 0 the radius stays where it is for ever.
  if (dr < 0) return {.step = dr, .inverse_slope = 0, .passes = 0};
  if (dr == 0) return {.step = dr, .inverse_slope = 0, .passes = kUntilSettled};
  return {.step = dr,
          .inverse_slope = 1 / (10.0 * kWinding * dr),
          .passes = PassesBelow(binade.top - kBlockGrowth - r, dr)};
}

// m passes that add m * radius_step to R and m * length_step to L.
struct Stretch {
  std::int64_t passes;  // 0: make the next pass on its own
  double radius_step;
  double length_step;
  bool settled;  // no pass changes anything any more
};

// The longest stretch from (r, l), at most `left` passes, as in C and D.
Stretch FindStretch(float r, float l, std::int64_t left, const RadiusStretch& radius) {
  const double dr = radius.step;
  const Binade length = BinadeOf(l);
  const float y0 = PassLength(r);
  const double dl = NearestMultiple(y0, length);
  if (dr < 0 || dl < 0) return {};     // a tie: the parity decides, pass by pass
  const double room = length.top - l;  // L_i + Y_i < top: Y_i < room - i * dl
  if (dr == 0 && dl == 0) return {.passes = 0, .radius_step = 0, .length_step = 0, .settled = true};
  // With dr = 0 the radius stays, and so does Y: only the length's binade ends it.
  const std::int64_t limit =
      std::min({left, radius.passes, static_cast<std::int64_t>(room * length.inverse_unit) + 2});
  if (limit == 0) return {};
  const double y_bound = dl + length.unit / 2;  // Y_i < (q + 1/2) v
  auto valid = [&](std::int64_t m) {
    const double i = static_cast<double>(m - 1);
    const float y = PassLength(static_cast<float>(r + i * dr));
    return y < y_bound && y < room - i * dl;
  };
  // Y grows by about 10 W dR a pass; L by dl, until its binade ends.
  double guess = (y_bound - y0) * radius.inverse_slope;
  if (dr == 0 || y0 + guess * (dl + 1 / radius.inverse_slope) >= room) {
    guess = (room - y0) / (dl + (dr == 0 ? 0 : 1 / radius.inverse_slope));
  }
  const std::int64_t m = LastValid(
      static_cast<std::int64_t>(std::min(guess + 1, static_cast<double>(limit))), limit, valid);
  return {.passes = m, .radius_step = dr, .length_step = dl, .settled = false};
}

}  // namespace

std::int64_t BlockPasses(Single n) {
  const float limit = n.ToFloat();
  if (!(limit >= 1)) return 0;
  if (limit >= 0x1p28f) return kUntilSettled;
  const auto whole = static_cast<std::int64_t>(limit);  // J is whole: J <= n means J <= floor(n)
  const CounterStretch* s = std::end(kCounterStretches) - 1;
  while (s->start > whole) --s;
  return s->passes + (whole - s->start) / s->step + 1;
}

Winding WindBlocks(Winding from, std::int64_t passes) {
  float r = from.radius.ToFloat();
  float l = from.length.ToFloat();
  assert(r >= 1 && l >= 0);
  std::int64_t left = passes;
  while (left > 0 && l < kFirstStretchLength) {
    l = PassLength(r) + l;
    r = kBlockGrowth + r;
    --left;
  }
  RadiusStretch radius = RadiusStretchFrom(r);
  while (left > 0) {
    const Stretch stretch = FindStretch(r, l, left, radius);
    if (stretch.settled) break;
    if (stretch.passes > 0) {
      const auto m = static_cast<double>(stretch.passes);
      r = static_cast<float>(r + m * stretch.radius_step);
      l = static_cast<float>(l + m * stretch.length_step);
      left -= stretch.passes;
      radius.passes -= stretch.passes;
      continue;
    }
    const float next_l = PassLength(r) + l;
    const float next_r = kBlockGrowth + r;
    if (next_l == l && next_r == r) break;
    l = next_l;
    r = next_r;
    --left;
    // A pass out of the radius's stretch may start a new binade.
    radius = radius.passes > 0 ? RadiusStretch{radius.step, radius.inverse_slope, radius.passes - 1}
                               : RadiusStretchFrom(r);
  }
  return {Single::FromFloat(r), Single::FromFloat(l)};
}

std::vector<Single> LengthsPassByPass(TapeType t) {
  assert(Index(t) < StartRadius.size());
  std::vector<Single> lengths;
  lengths.reserve(static_cast<std::size_t>(kCheckpoints[Index(t)].passes));
  float r = StartRadius[Index(t)].ToFloat();
  float l = 0;
  while (l < kFirstStretchLength) {
    lengths.push_back(Single::FromFloat(l));
    l = PassLength(r) + l;
    r = kBlockGrowth + r;
  }
  return lengths;
}

Winding WindBlocks(TapeType t, std::int64_t passes) {
  assert(Index(t) < StartRadius.size());
  const Checkpoint& checkpoint = kCheckpoints[Index(t)];
  if (passes < checkpoint.passes) return WindBlocks({StartRadius[Index(t)], Single{}}, passes);
  return WindBlocks(checkpoint.winding, passes - checkpoint.passes);
}

}  // namespace quillmere
