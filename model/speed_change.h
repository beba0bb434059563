// Speed changes: a tape recorded at one speed up to a reading and at another after it.
#pragma once

#include <span>

#include "console/single/single.h"
#include "model/counter_model.h"

namespace quillmere {

// The counter measures tape, and a speed only changes how much time a length
// of it holds: at SP, EP or LP and SLP (numbered 1, 2 and 3 as the tape
// tables number them) the same length holds time in the ratio 1 : 2 : 3, so
// a speed's number is also its time per length in SP's units.

// After `reading` (a counter reading of the user's recorder, 0 or more) the
// tape was recorded at `speed`. The reading itself is still at the speed
// before it.
struct SpeedChange {
  double reading = 0;
  Speed speed = Speed::kSP;
  bool operator==(const SpeedChange&) const = default;
};

// The speeds of one tape: `start` from reading 0, then each change in turn,
// their readings strictly rising. Points at `changes`, which must outlive it.
struct Speeds {
  Speed start = Speed::kSP;
  std::span<const SpeedChange> changes;
};

// The two terms of a curve t(C) = a C + b C^2 (seconds at the start speed)
// across the changes: the time at `reading` is a x linear + b x quadratic,
// where each section from B to E (one change to the next, the last ending at
// the reading) adds (E - B) and (E^2 - B^2), times its speed / the start
// speed. The sections are summed in order, so every processor gives the same
// bits; with no change the terms are exactly C and C x C. `reading` is 0 or
// more.
struct CurveTerms {
  double linear = 0;
  double quadratic = 0;
};
CurveTerms CurveTermsAt(double reading, const Speeds& speeds);

// The built-in model across the changes, in its own single-precision steps:
// with L the block sum of WoundLength and N_k = C_k x F the change points,
// the first section gives q_1 = L(N_1) / LengthPerMinute[start], each later
// one q_k = (L(N_k) - L(N_(k-1))) / LengthPerMinute[its speed], the last
// ending at N = c x F, and the time is ((q_1 + q_2) + q_3) ... in minutes.
// Sections from c on add nothing and are not made. With no change before c
// this is ModelTime, bit for bit. t is T-60 or T-120; `calibration` is the
// start speed's (Calibrate(t, speeds.start, H)), since F fixes the counter
// for the whole tape; every change's reading must be a value a Single holds
// (what ReadingValue gives, as a double).
Single ModelTimeAcross(TapeType t, Single c, Calibration calibration, const Speeds& speeds);

// Its whole minutes, RoundedMinutes of that time: ConvertCounter, bit for
// bit, when no change comes before c.
Single ConvertCounterAcross(TapeType t, Single c, Calibration calibration, const Speeds& speeds);

}  // namespace quillmere
