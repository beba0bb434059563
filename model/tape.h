// TapeType, Speed and Tape: a cassette as the model takes it, and the facts that follow from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/single/single.h"
#include "model/counter_model.h"

namespace quillmere {

// A tape as the screens set it up: type, speed and the calibration to the
// user's recorder. Every answer about readings and minutes starts from one.
// Today every tape is the built-in model's; a tape described by a curve
// fitted to known points will stand beside it.
struct Tape {
  TapeType type = TapeType::kT60;
  Speed speed = Speed::kSP;
  Calibration calibration;
  bool operator==(const Tape&) const = default;
};

// The tape type the first prompt's number names (60, 120 or 180, compared
// as numbers, so 060 is 60); nullopt for any other.
std::optional<TapeType> TapeTypeNamed(Single minutes);

// Whether the model has a winding for `type`: T-60 and T-120, not T-180.
bool IsModelled(TapeType type);

// The speed the second prompt's number names: 2 (SP), 4 (EP or LP), 6 (SLP).
std::optional<Speed> SpeedNamed(Single key);

// The most digits of a one-hour reading: what the third prompt's field holds
// at 80 columns behind its prompt, which shows the table value (four digits
// leave 21, three leave 22). The command line and the page take as many.
std::size_t MostHourDigits(TapeType type, Speed speed);

// Minutes of tape at the speed: 60 or 120 at SP, twice that at EP or LP,
// three times at SLP.
int TapeLength(const Tape& tape);

// The whole minutes before a reading, as the conversion screen shows them;
// reading 0 is the start of the tape.
Single MinutesBefore(const Tape& tape, Single reading);

// The model's time at a reading, in minutes, before the rounding.
Single TimeBefore(const Tape& tape, Single reading);

// The most minutes any reading gives: every block counter limit from 2^28 on
// ends at the loop's fixed point, so this is one conversion of the largest
// reading.
Single MostMinutes(const Tape& tape);

// The model's time depends on the passes of its block loop alone. The
// passes it makes for reading `c` under `calibration` (kUntilSettled, from
// winding.h's count, for a limit the counter never reaches), and the fewest
// passes on tape type t at speed s whose time reaches that of `passes`.
std::int64_t PassesAt(Single c, Calibration calibration);
std::int64_t FirstPassesReaching(TapeType t, Speed s, std::int64_t passes);

// How coarse the model's times are: it winds whole blocks of 10 of its
// counter steps, each longer than the one before.
struct Resolution {
  double counter_steps = 0;  // this counter's steps in one block
  double first_seconds = 0;  // the first block's time
  double last_seconds = 0;   // the time of the block the tape's length falls in
};
Resolution ModelResolution(const Tape& tape);

}  // namespace quillmere
