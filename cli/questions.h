// AnswerQuestion: the command line's answers, without the screen.
#pragma once

#include <ostream>
#include <string>

#include "cli/arguments.h"
#include "cli/byte_streams.h"

namespace quillmere {

struct Streams {
  ByteSource& in;               // readings one per line, when none is given or "-"
  bool in_is_terminal = false;  // then read only where "-" asks for it
  ByteSink& out;
  std::ostream& err;
  std::string out_name = "standard output";  // as a failed write names it
};

// Answers `question`, one line per value on `out`, written in blocks and
// whenever the input has nothing more ready, and says on `err` what it
// refused. Returns the exit status: 0; 1 for a recording that does not fit;
// 2 when anything was refused, or reading or writing failed (a failed
// write ends the answers at once).
int AnswerQuestion(const Question& question, const Streams& streams);

}  // namespace quillmere
