// Answers: the questions the command line asks of the model, in both directions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/single/single.h"
#include "console/u128.h"
#include "model/counter_model.h"
#include "model/tape.h"

namespace quillmere {

// Readings and minute counts are U128s, exactly: every Single reading is
// below 2^127, and so is every whole Single of minutes.

// All the digits of `n`, with no sign and no leading zeros.
std::string CountText(U128 n);

// The value of a text of 1 to 39 decimal digits; nullopt for any other text
// and for a value of 2^128 or more.
std::optional<U128> ParseCount(std::string_view digits);

// The reading's value as the screens take its typed digits; nullopt where
// the screen refuses them as too large.
std::optional<Single> ReadingValue(U128 reading);

// A counter reading typed as text: its digits' value, and its value as the
// screens take it. The one reader of readings, wherever they come from.
struct Reading {
  U128 count = 0;
  Single value;
};
// nullopt for any text but 1 to 39 digits whose value the screens take.
std::optional<Reading> ParseReading(std::string_view text);
// What a reading is, for the refusal of a text that is not one.
inline constexpr std::string_view kReadingForm = "a reading is a whole number of at most 39 digits";

// The smallest reading C >= 1 with at least `minutes` before it; nullopt when
// no reading gets there (more than MostMinutes, or past a curve's peak).
std::optional<U128> FirstReadingReaching(const Tape& tape, U128 minutes);
// The same, given what MostMinutes gives (in whole minutes), which the
// search would otherwise work out again for minutes past the tape's end.
std::optional<U128> FirstReadingReaching(const Tape& tape, U128 minutes, U128 most_minutes);

// The largest one-hour reading the hour prompt takes: all nines.
U128 MostHourReading(TapeType type, Speed speed);

// Minutes of tape after a point `minutes` into it; 0 at or past the end.
int MinutesLeft(const Tape& tape, Single minutes);

// Every `step` minutes from 0 up to the tape's length (always its last row),
// the first reading that reaches it; row 0 is reading 0. 1 <= step <= length.
// On a curve whose peak comes first, the rows stop before the peak's minutes.
struct ChartRow {
  int minutes = 0;
  U128 reading = 0;
  bool operator==(const ChartRow&) const = default;
};
std::vector<ChartRow> Chart(const Tape& tape, int step);

// A recording of `duration` minutes from `reading` on: where it ends and what
// is left after it, or by how much it is too long (all its digits). On a
// curve the reading must be one it Answers.
struct Fit {
  bool fits = false;
  U128 end_reading = 0;  // when it fits
  int minutes_left = 0;  // when it fits
  std::string short_by;  // when it does not
  bool operator==(const Fit&) const = default;
};
Fit FitRecording(const Tape& tape, Single reading, std::string_view duration_digits);

}  // namespace quillmere
