// Settings: the tape, the one-hour reading and the output's form, read from
// the options of a question and checked against what the question takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/arguments.h"
#include "cli/byte_streams.h"
#include "cli/question_table.h"
#include "cli/reporter.h"
#include "cli/table.h"
#include "console/single/single.h"
#include "model/tape.h"

namespace quillmere {

struct Settings {
  Tape tape;           // fitted to the known points, when there are some
  bool curve = false;  // --curve: a curve even where the built-in model serves
  TableForm form = TableForm::kText;
  int step = 5;  // minutes between chart rows
};

// Without blanks at either end, as values are read wherever they come from.
std::string_view Trimmed(std::string_view text);

// The question with the blanks around every value gone, as around the
// readings on standard input; a label list's name is a file's, kept as typed.
Question WithoutBlanks(Question question);

// The settings `row`'s question takes; nullopt once one of them is
// refused, which `reporter` has said.
// Known points are fitted here, before any value is answered, and the fit
// said in one line on `reporter`; `in` is standard input, for
// --known-from -.
std::optional<Settings> ReadSettings(const Question& question, const QuestionRow& row,
                                     ByteSource& in, Reporter& reporter);

// A one-hour reading as the hour prompt takes it, for `option`: digits that
// fit its field, 0 for the table value; or nullopt, refused on `reporter`.
std::optional<Single> HourValue(std::string_view option, const std::string& text, const Tape& tape,
                                Reporter& reporter);

}  // namespace quillmere
