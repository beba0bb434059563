// The counter-to-minutes model: calibration and the conversion of one reading.
#pragma once

#include <string_view>
#include <vector>

#include "console/single/single.h"
#include "model/tape_tables.h"

namespace quillmere {

// Fixed once per run from the one-hour reading the user gave (or did not).
struct Calibration {
  Single scale_factor;  // F: user's counter to the model's counter
  Single hour_counter;  // H: the one-hour reading in effect, as shown
  bool operator==(const Calibration&) const = default;
};

Single DefaultHourCounter(TapeType t, Speed s);

// `entered` is 0 when the user only pressed Enter: the table value stands.
Calibration Calibrate(TapeType t, Speed s, Single entered);

// Whole minutes of tape before counter reading `c` (a whole number, not 0);
// t is T-60 or T-120.
Single ConvertCounter(TapeType t, Speed s, Single c, Calibration calibration);

// The model's time at reading `c`, in minutes: the quotient that
// ConvertCounter rounds to whole minutes, before that rounding. It moves in
// steps of one block of 10 of the model's counter steps, never between them.
Single ModelTime(TapeType t, Speed s, Single c, Calibration calibration);

// The length L the block loop winds up to reading `c` (the loop's limit is
// c x F): what ModelTime divides by the speed's length per minute. It never
// falls as c grows. t is T-60 or T-120.
Single WoundLength(TapeType t, Single c, Calibration calibration);

// The model's rounding of a time in minutes (0 or more) to whole minutes:
// WholePart(time + 0.5), as ConvertCounter rounds ModelTime.
Single RoundedMinutes(Single time);

// ConvertCounter for many readings of one tape, bit for bit: the lengths of
// the passes it makes one by one are worked out once (some 70 KB), so that a
// reading below about 180,000 (at a scale factor of 1) is a look-up.
class CounterConverter {
 public:
  CounterConverter(TapeType t, Speed s, Calibration calibration);
  Single operator()(Single c) const;

 private:
  TapeType type_;
  Speed speed_;
  Calibration calibration_;
  std::vector<Single> lengths_;  // after 0, 1, 2, ... passes
};

// The same minutes from the block loop run one pass at a time, as the model
// states it: slow (up to some 36 million passes), but plain to read. The
// definition that ConvertCounter is tested against.
Single ConvertCounterByBlocks(TapeType t, Speed s, Single c, Calibration calibration);

std::string_view TapeTypeLabel(TapeType t);
std::string_view SpeedLabel(Speed s);

}  // namespace quillmere
