// AnswerQuestion: the command line's answers, without the screen.
#pragma once

#include <istream>
#include <ostream>

#include "cli/arguments.h"

namespace quillmere {

// Answers `question`, one line per value on `out`, and says on `err` what it
// refused. `in` holds readings one per line, taken when none is given; null
// when standard input is a terminal. Returns the exit status: 0; 1 for a
// recording that does not fit, or answers that could not be written; 2 when
// anything was refused.
int AnswerQuestion(const Question& question, std::istream* in, std::ostream& out,
                   std::ostream& err);

}  // namespace quillmere
