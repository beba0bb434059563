// TapeType, Speed and Tape: a cassette as the model takes it, and the facts that follow from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/single/single.h"
#include "model/counter_model.h"
#include "model/fitted_curve.h"
#include "model/speed_change.h"

namespace quillmere {

// A tape as the screens set it up: type, speed and the calibration to the
// user's recorder. Every answer about readings and minutes starts from one.
// The command line and the page may also describe a tape by a curve fitted
// to known points (any length, NTSC or PAL), and may say where its speed
// changed; the screens' tapes leave those at their defaults.
struct Tape {
  TapeType type = TapeType::kT60;    // the built-in model's T-60 or T-120
  Speed speed = Speed::kSP;          // at reading 0
  Calibration calibration;           // the built-in model's, at `speed`
  std::optional<FittedCurve> curve;  // answers from it in place of the built-in model
  std::vector<SpeedChange> changes;  // after each reading, its speed; rising
  int sp_minutes = 0;                // n of T-n or E-n; 0 for the type's own, 60 or 120
  bool pal = false;                  // E-n rather than T-n
  bool operator==(const Tape&) const = default;
};

// The screens' tape: the built-in model's, at one speed.
Tape BuiltInTape(TapeType type, Speed speed, Calibration calibration);

// "T-60", "T-180", "E-240": the tape's name as the command line takes it.
std::string TapeName(const Tape& tape);

// The speeds of `tape`, pointing at its changes.
Speeds SpeedsOf(const Tape& tape);

// The speed the tape is recorded at after its last change.
Speed LastSpeed(const Tape& tape);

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

// Minutes of tape at the speed, as its label gives them: n (60 or 120 for
// the screens' types) at SP, twice that at EP or LP, three times at SLP.
// Across speed changes, each section uses up its time over its speed of the
// tape's n minutes at SP, and what is left holds that times the last speed:
// the whole minutes of that, halves up. Past the tape's end no later change
// counts.
int TapeLength(const Tape& tape);

// Whether a curve answers at `reading` (a Single's value as a reading): not
// past its peak, and no more than 2^40 minutes before it. The built-in model
// answers every reading.
bool Answers(const Tape& tape, Single reading);

// The whole minutes before a reading, as the conversion screen shows them;
// reading 0 is the start of the tape. On a curve the reading must be one it
// Answers.
Single MinutesBefore(const Tape& tape, Single reading);

// The time before a reading in seconds, before any rounding: the model's
// minutes (a Single) times 60, which a double holds exactly, or the curve's
// seconds. The reading as for MinutesBefore.
double SecondsBefore(const Tape& tape, Single reading);

// The built-in model's time at a reading, in minutes, before the rounding.
Single TimeBefore(const Tape& tape, Single reading);

// The most minutes any reading gives: every block counter limit from 2^28 on
// ends at the loop's fixed point, so this is one conversion of the largest
// reading. On a curve with a peak, the minutes at the last reading before
// it; on one without, more than any reading can be asked for (2^40).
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
