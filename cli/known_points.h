// KnownPoints: the times a user knows at some readings, from -k and --known-from, and the
// speed changes of --then.
#pragma once

#include <optional>
#include <vector>

#include "answers/hour_fit.h"
#include "cli/arguments.h"
#include "cli/byte_streams.h"
#include "cli/reporter.h"
#include "model/speed_change.h"

namespace quillmere {

// Every -k READING=TIME, then the lines of --known-from FILE ("-" for
// standard input, which `input_taken` says the question reads already):
// "reading,time" or "reading<TAB>time" a line, blank lines and a first line
// that is not a point (a header) passed over. At most kMostKnownPoints;
// nullopt once one is refused, which `reporter` has said with its line.
std::optional<std::vector<KnownPoint>> ReadKnownPoints(const Question& question, ByteSource& in,
                                                       bool input_taken, Reporter& reporter);

// Every --then READING=SPEED, their readings rising; nullopt once one is
// refused. `pal` refuses SLP, which E-tapes lack.
std::optional<std::vector<SpeedChange>> ReadSpeedChanges(const Question& question, bool pal,
                                                         Reporter& reporter);

}  // namespace quillmere
