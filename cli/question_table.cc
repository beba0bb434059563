/*
 * Ties each question mode to its option, the settings it takes, its columns and the function that
 * answers it. QuestionTable hands out the rows for a scan, as when an input header is matched
 * against other questions, and QuestionOf finds the row of one mode. The table is constant, so
 * both results stay valid for the whole run.
 */
#include "cli/question_table.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "cli/question_answers.h"

namespace quillmere {

namespace {

using Mode = Question::Mode;

// The column names also make the CSV header that InputValues compares with the first input line,
// so a renamed column changes which earlier output is recognised.
TableShape MinutesShape() { return {{{"reading"}, {"minutes"}}, ""}; }
TableShape LeftShape() { return {{{"reading"}, {"minutes left"}}, ""}; }
// --chart prints these columns too: "minutes,reading" is skipped by --at as its own header and
// refused by --left through --at's row.
TableShape AtShape() { return {{{"minutes"}, {"reading"}}, ""}; }
TableShape ToHourShape() { return {{{"reading"}, {"reading there"}}, ""}; }

// A row that sets values_from_input or header_refused_elsewhere must give a shape, which is then
// called without a null check; --calibrate and --chapters set neither.
constexpr QuestionRow kQuestions[] = {
    {.mode = Mode::kMinutes,
     .option = "",
     .values_from_input = true,
     .header_refused_elsewhere = true,
     .shape = MinutesShape,
     .answer = AnswerMinutes},
    {.mode = Mode::kAt,
     .option = "--at",
     .values_from_input = true,
     .header_refused_elsewhere = true,
     .shape = AtShape,
     .answer = AnswerAt},
    {.mode = Mode::kChart,
     .option = "--chart",
     .takes_step = true,
     .shape = AtShape,
     .answer = AnswerChart},
    {.mode = Mode::kLeft,
     .option = "--left",
     .values_from_input = true,
     .header_refused_elsewhere = true,
     .shape = LeftShape,
     .answer = AnswerLeft},
    {.mode = Mode::kFit,
     .option = "--fit",
     .header_refused_elsewhere = true,
     .shape = FitShape,
     .answer = AnswerFit},
    {.mode = Mode::kCalibrate,
     .option = "--calibrate",
     .takes_hour = false,
     .answer = AnswerCalibrate},
    {.mode = Mode::kChapters,
     .option = "--chapters",
     .chapter_options = true,
     .answer = AnswerChapterList},
    {.mode = Mode::kToHour,
     .option = "--to-hour",
     .values_from_input = true,
     .shape = ToHourShape,
     .answer = AnswerToHour},
};

}  // namespace

std::span<const QuestionRow> QuestionTable() { return kQuestions; }

const QuestionRow& QuestionOf(Mode mode) {
  // The first match wins, so a second row for the same mode would never be found here.
  const auto row = std::find_if(std::begin(kQuestions), std::end(kQuestions),
                                [&](const QuestionRow& q) { return q.mode == mode; });
  assert(row != std::end(kQuestions));  // every mode has its row
  return *row;
}

}  // namespace quillmere
