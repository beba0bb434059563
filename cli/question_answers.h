// The answer of each question, one function each, for its row of the question table.
#pragma once

#include <ostream>

#include "cli/arguments.h"
#include "cli/block_writer.h"
#include "cli/byte_streams.h"
#include "cli/reporter.h"
#include "cli/settings.h"
#include "cli/table.h"

namespace quillmere {

// What answering needs of the run: its input, its output and the reports.
struct Run {
  ByteSource& in;               // readings one per line, when none is given or "-"
  bool in_is_terminal = false;  // then read only where "-" asks for it
  BlockWriter& writer;
  std::ostream& out;  // through `writer`
  Reporter& reporter;
};

// --fit's columns, with "does not fit: 5 minutes short" in text.
TableShape FitShape();

int AnswerMinutes(const Question& question, const Settings& settings, Run& run);
int AnswerAt(const Question& question, const Settings& settings, Run& run);
int AnswerLeft(const Question& question, const Settings& settings, Run& run);
int AnswerToHour(const Question& question, const Settings& settings, Run& run);
int AnswerChart(const Question& question, const Settings& settings, Run& run);
int AnswerFit(const Question& question, const Settings& settings, Run& run);
int AnswerCalibrate(const Question& question, const Settings& settings, Run& run);
int AnswerChapterList(const Question& question, const Settings& settings, Run& run);

}  // namespace quillmere
