#include "model/speed_change.h"

#include <cassert>

#include "model/tape_tables.h"

namespace quillmere {

namespace {

void AssertSpeeds(const Speeds& speeds) {
  for (std::size_t i = 0; i < speeds.changes.size(); ++i) {
    assert(speeds.changes[i].reading >= 0);
    assert(i == 0 || speeds.changes[i].reading > speeds.changes[i - 1].reading);
  }
  (void)speeds;
}

// A section's share in the start speed's time: its speed over the start's,
// applied to `span` as one multiplication and one division, or not at all
// where the two are the same speed (so that no change leaves C and C x C).
double InStartTime(double span, Speed speed, Speed start) {
  if (speed == start) return span;
  return span * static_cast<int>(speed) / static_cast<int>(start);
}

// The change's reading as the Single it must be.
Single ReadingOf(const SpeedChange& change) {
  const auto reading = static_cast<float>(change.reading);
  assert(static_cast<double>(reading) == change.reading);
  return Single::FromFloat(reading);
}

// to - from for two lengths of one winding, to >= from: binary32
// subtraction, which rounds as Single's own operations do. Each is 0 or at
// least the first block's 150 and below 2^49, and both are multiples of the
// smaller one's unit, so the difference is 0 or at least 2^-16: in range.
Single LengthBetween(Single from, Single to) {
  assert(from <= to);
  return Single::FromFloat(to.ToFloat() - from.ToFloat());
}

}  // namespace

CurveTerms CurveTermsAt(double reading, const Speeds& speeds) {
  AssertSpeeds(speeds);
  assert(reading >= 0);
  CurveTerms terms;
  double from = 0;
  Speed speed = speeds.start;
  for (const SpeedChange& change : speeds.changes) {
    if (reading <= change.reading) break;
    terms.linear += InStartTime(change.reading - from, speed, speeds.start);
    terms.quadratic +=
        InStartTime(change.reading * change.reading - from * from, speed, speeds.start);
    from = change.reading;
    speed = change.speed;
  }
  terms.linear += InStartTime(reading - from, speed, speeds.start);
  terms.quadratic += InStartTime(reading * reading - from * from, speed, speeds.start);
  return terms;
}

Single ModelTimeAcross(TapeType t, Single c, Calibration calibration, const Speeds& speeds) {
  AssertSpeeds(speeds);
  Single time;
  Single wound;  // L(N_(k-1)): 0 at the start of the tape
  Speed speed = speeds.start;
  for (const SpeedChange& change : speeds.changes) {
    const Single at = ReadingOf(change);
    if (c <= at) break;
    const Single length = WoundLength(t, at, calibration);
    time = time + LengthBetween(wound, length) / LengthPerMinute[Index(speed)];
    wound = length;
    speed = change.speed;
  }
  const Single length = WoundLength(t, c, calibration);
  return time + LengthBetween(wound, length) / LengthPerMinute[Index(speed)];
}

Single ConvertCounterAcross(TapeType t, Single c, Calibration calibration, const Speeds& speeds) {
  return RoundedMinutes(ModelTimeAcross(t, c, calibration, speeds));
}

}  // namespace quillmere
