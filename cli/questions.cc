// AnswerQuestion: the settings the question takes, then its answer, from its row of the table.
#include "cli/questions.h"

#include <optional>
#include <string>

#include "cli/block_writer.h"
#include "cli/question_answers.h"
#include "cli/question_table.h"
#include "cli/reporter.h"
#include "cli/settings.h"

namespace quillmere {

namespace {

int Answer(const Question& typed, const Streams& streams, BlockWriter& writer, std::ostream& out) {
  const Question question = WithoutBlanks(typed);
  const QuestionRow& row = QuestionOf(question.mode);
  Reporter reporter(out, streams.err);
  const std::optional<Settings> settings = ReadSettings(question, row, streams.in, reporter);
  if (!settings) return 2;
  Run run{streams.in, streams.in_is_terminal, writer, out, reporter};
  return row.answer(question, *settings, run);
}

}  // namespace

int AnswerQuestion(const Question& question, const Streams& streams) {
  BlockWriter writer(streams.out);
  std::ostream out(&writer);
  const int status = Answer(question, streams, writer, out);
  // Answers that never arrived are a failure, not a silent success.
  if (!out.flush() || writer.Failed()) {
    streams.err << std::string(kMe) + FailureText(streams.out_name, streams.out.Error()) + '\n'
                << std::flush;
    return 2;
  }
  return status;
}

}  // namespace quillmere
