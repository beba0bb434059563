// QuestionRow: the questions the command line answers, one row each, which
// the argument reader and the answerer both read.
#pragma once

#include <span>
#include <string_view>

#include "cli/arguments.h"
#include "cli/table.h"

namespace quillmere {

struct Settings;  // cli/settings.h
struct Run;       // cli/question_answers.h

// A new question is one row here and its answer.
struct QuestionRow {
  Question::Mode mode;
  std::string_view option;  // "--at"; empty for the readings' minutes, asked without one
  // The settings it takes beside -t and -s: -H (not --calibrate, which finds
  // it), --step, and the chapter file's --capture-start, --end and --format
  // (the others' --format is the table's, text or CSV).
  bool takes_hour = true;
  bool takes_step = false;
  bool chapter_options = false;
  // Its values come from standard input when none is given (past --to-hour's
  // first, the other recorder's one-hour reading).
  bool values_from_input = false;
  // Its CSV answers, fed to another question, are refused by their header.
  bool header_refused_elsewhere = false;
  TableShape (*shape)() = nullptr;  // its answers' columns; null for a whole file
  // Answers the values (after the settings were read), saying on the run's
  // reporter what it refuses; the exit status.
  int (*answer)(const Question& question, const Settings& settings, Run& run) = nullptr;
};

std::span<const QuestionRow> QuestionTable();
const QuestionRow& QuestionOf(Question::Mode mode);

}  // namespace quillmere
