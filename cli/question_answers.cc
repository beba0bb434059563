#include "cli/question_answers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "answers/answers.h"
#include "answers/hour_fit.h"
#include "answers/shown.h"
#include "cli/descriptor_streams.h"
#include "cli/line_reader.h"
#include "cli/question_table.h"
#include "cli/recorder_answers.h"
#include "console/number_text.h"
#include "model/counter_model.h"
#include "model/tape.h"

namespace quillmere {

namespace {

using Mode = Question::Mode;

// A number as the screens print it, without the sign position.
std::string ScreenNumber(Single x) { return SingleToText(x).substr(1); }

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::size_t kMostDigits = 39;

// "does not fit: 5 minutes short", in text; CSV has the number alone.
std::string ShortBy(const std::string& minutes) {
  return "does not fit: " + minutes + (minutes == "1" ? " minute" : " minutes") + " short";
}

// One row per value answered; a value refused gets no row.
class ValueAnswerer {
 public:
  ValueAnswerer(const Tape& tape, TableForm form, Reporter& reporter, std::ostream& out)
      : tape_(tape),
        convert_(tape.type, tape.speed, tape.calibration),
        form_(form),
        reporter_(reporter),
        out_(out) {}

  // The table's header, or its title: once, before the first value.
  void Start(TableShape shape) { table_.emplace(form_, std::move(shape), out_); }

  // The reading's value, or a refusal naming it.
  std::optional<Single> ReadingOf(std::string_view text) {
    const std::optional<Reading> reading = ParseReading(text);
    if (!reading) {
      reporter_.Refuse(Shown(text) + ": " + std::string(kReadingForm));
      return std::nullopt;
    }
    return reading->value;
  }

  std::optional<U128> MinuteCount(std::string_view text) {
    if (!IsDigits(text) || text.size() > kMostDigits) {
      reporter_.Refuse(Shown(text) + ": a minute count is a whole number of at most 39 digits");
      return std::nullopt;
    }
    // 39 digits may not fit in a U128; no reading reaches that many minutes.
    return ParseCount(text).value_or(~U128(0));
  }

  void Minutes(std::string_view text) {
    if (const auto c = AnsweredReadingOf(text)) Row(text, MinutesText(MinutesAt(*c, text)));
  }

  void Left(std::string_view text) {
    if (const auto c = AnsweredReadingOf(text)) {
      const int left = MinutesLeft(tape_, MinutesAt(*c, text));
      Row(text, ScreenNumber(FromWholeNumber(left)));
    }
  }

  void At(std::string_view text) {
    const std::optional<U128> m = MinuteCount(text);
    if (!m) return;
    // The most any reading reaches is one slow conversion: once per run.
    if (!most_minutes_) most_minutes_ = static_cast<U128>(MostMinutes(tape_).ToFloat());
    if (const std::optional<U128> c = FirstReadingReaching(tape_, *m, *most_minutes_)) {
      if (tape_.curve && !noted_past_end_ && *m > static_cast<U128>(TapeLength(tape_))) {
        noted_past_end_ = true;
        reporter_.Note(Shown(text) + " minutes lie past the tape's nominal length, " +
                       std::to_string(TapeLength(tape_)) + " minutes: answered from the curve");
      }
      Row(text, CountText(*c));
    } else {
      // The most with all its digits: the screens' seven would round it up.
      reporter_.Refuse(Shown(text) + ": no reading reaches that many minutes (the most is " +
                       CountText(*most_minutes_) + ")");
    }
  }

  // Returns whether it fits.
  bool Fit(std::string_view reading_text, std::string_view duration_text) {
    Start(FitShape());
    const std::optional<Single> c = AnsweredReadingOf(reading_text);
    const std::optional<U128> d = MinuteCount(duration_text);
    if (!c || !d) return true;
    const quillmere::Fit fit = FitRecording(tape_, *c, duration_text);
    const std::string reading(reading_text), duration(duration_text);
    if (fit.fits) {
      table_->Row({reading, duration, CountText(fit.end_reading),
                   ScreenNumber(FromWholeNumber(fit.minutes_left)), ""});
    } else {
      table_->Row({reading, duration, "", "", fit.short_by});
    }
    return fit.fits;
  }

  // The recorder that --to-hour answers for.
  void SetOtherRecorder(Calibration other) { other_ = other; }

  void ToHour(std::string_view text) {
    const auto c = ReadingOf(text);
    if (!c) return;
    if (const std::optional<U128> there = ReadingOnOtherRecorder(tape_, *c, other_)) {
      Row(text, CountText(*there));
    } else {
      reporter_.Refuse(Shown(text) + ": no reading on the other recorder gets that far");
    }
  }

  void ChartFor(int step) {
    std::string title = TapeName(tape_) + " at " + std::string(SpeedLabel(tape_.speed));
    for (const SpeedChange& change : tape_.changes) {
      title += ", then " + std::string(SpeedLabel(change.speed)) + " after " +
               ScreenNumber(Single::FromFloat(static_cast<float>(change.reading)));
    }
    title += tape_.curve ? ", fitted curve"
                         : ", 1st hour counter " + ScreenNumber(tape_.calibration.hour_counter);
    Start({{{"minutes"}, {"reading"}}, title});
    const std::vector<ChartRow> rows = Chart(tape_, step);
    for (const ChartRow& row : rows) {
      table_->Row({std::to_string(row.minutes), CountText(row.reading)});
    }
    table_->Finish();
    if (rows.back().minutes < TapeLength(tape_)) {
      reporter_.Note("the curve's peak comes before the tape's length, " +
                     std::to_string(TapeLength(tape_)) + " minutes: the chart stops at " +
                     std::to_string(rows.back().minutes));
    }
  }

 private:
  Tape tape_;
  CounterConverter convert_;  // MinutesBefore, made fast for many readings
  TableForm form_;
  Reporter& reporter_;
  std::ostream& out_;
  std::optional<TablePrinter> table_;
  std::optional<U128> most_minutes_;
  bool noted_past_end_ = false;
  Calibration other_;
  std::vector<std::string> row_ = {"", ""};  // a value and its answer, kept from row to row
  std::vector<std::string> minutes_texts_;   // by whole minutes, as far as the tape goes

  // A reading the tape answers: on a curve, not past its peak, where the
  // tape has ended (the curve falls beyond it).
  std::optional<Single> AnsweredReadingOf(std::string_view text) {
    const std::optional<Single> c = ReadingOf(text);
    if (c && !Answers(tape_, *c)) {
      reporter_.Refuse(Shown(text) +
                       ": past the tape's end (the curve fitted to the known "
                       "points rises no further)");
      return std::nullopt;
    }
    return c;
  }

  // The minutes before a reading the tape answers; on a curve, the first
  // reading past the tape's nominal length is noted, not refused: real tapes
  // run a few minutes longer than their label.
  Single MinutesAt(Single c, std::string_view text) {
    if (!tape_.curve && tape_.changes.empty()) return convert_(c);
    const Single minutes = MinutesBefore(tape_, c);
    if (tape_.curve && !noted_past_end_ && minutes > FromWholeNumber(TapeLength(tape_))) {
      noted_past_end_ = true;
      reporter_.Note("reading " + Shown(text) + " lies past the tape's nominal length, " +
                     std::to_string(TapeLength(tape_)) + " minutes: answered from the curve");
    }
    return minutes;
  }

  // ScreenNumber(minutes), each text within the tape's length made once.
  const std::string& MinutesText(Single minutes) {
    if (minutes_texts_.empty()) {
      for (int m = 0; m <= TapeLength(tape_); ++m) {
        minutes_texts_.push_back(ScreenNumber(FromWholeNumber(m)));
      }
    }
    if (minutes <= FromWholeNumber(TapeLength(tape_))) {
      return minutes_texts_[static_cast<std::size_t>(minutes.ToFloat())];
    }
    row_[1] = ScreenNumber(minutes);
    return row_[1];
  }

  void Row(std::string_view value, const std::string& answer) {
    row_[0].assign(value);
    row_[1] = answer;
    table_->Row(row_);
  }
};

// How one value is answered.
using Answer = void (ValueAnswerer::*)(std::string_view);

// The values on standard input: the first field of each line (this
// program's own output, in text or CSV, feeds it again), blanks around it
// passed over, blank lines skipped.
class InputValues {
 public:
  InputValues(Mode mode, Reporter& reporter) : mode_(mode), reporter_(reporter) {}

  // The line's value, or nothing to answer.
  std::optional<std::string_view> ValueOf(const InputLine& line) {
    reporter_.SetLine(line.number);
    // Too long for any value, whatever it holds: refused by its start.
    if (line.cut) return line.text;
    const std::string_view whole = Trimmed(line.text);
    if (line.number == 1 && IsHeader(whole)) return std::nullopt;
    const std::string_view field = Trimmed(whole.substr(0, whole.find_first_of(",\t")));
    if (field.empty() && whole.empty()) return std::nullopt;
    return field;
  }

  // Another question's answers came in: none of their values is this one's.
  bool Foreign() const { return foreign_; }

 private:
  bool IsHeader(std::string_view text) {
    if (text == CsvHeader(QuestionOf(mode_).shape().columns)) return true;
    for (const QuestionRow& other : QuestionTable()) {
      if (other.header_refused_elsewhere && text == CsvHeader(other.shape().columns)) {
        reporter_.Refuse(Shown(text) + ": the header of another question's answers");
        foreign_ = true;
        return true;
      }
    }
    return false;
  }

  Mode mode_;
  Reporter& reporter_;
  bool foreign_ = false;
};

// Each line of standard input answered as it comes; returns false once a
// read or a write failed, which has been said.
bool AnswerInput(Mode mode, Answer answer, ValueAnswerer& answers, Run& run) {
  // A pipe gets each answer as soon as the input pauses.
  LineReader reader(run.in, [&] { run.out.flush(); });
  InputValues values(mode, run.reporter);
  while (const std::optional<InputLine> line = reader.Next()) {
    if (const std::optional<std::string_view> value = values.ValueOf(*line)) {
      (answers.*answer)(*value);
    }
    if (run.writer.Failed()) return false;
    if (values.Foreign()) break;
  }
  run.reporter.SetLine(0);
  if (run.in.Error() != 0) {
    run.reporter.Refuse(FailureText("standard input", run.in.Error()));
    return false;
  }
  return true;
}

// One answer per value, readings or minute counts for --at, from the
// arguments, and from standard input for "-" or when none is given.
int AnswerEachValue(const Question& question, Answer answer, ValueAnswerer& answers, Run& run) {
  if (question.values.empty() && run.in_is_terminal) {
    run.reporter.RefuseUsage(
        std::string(question.mode == Mode::kAt ? "no minute counts" : "no readings") +
        " given, and standard input is a terminal");
    return 2;
  }
  answers.Start(QuestionOf(question.mode).shape());
  if (question.values.empty()) {
    AnswerInput(question.mode, answer, answers, run);
  }
  for (const std::string& value : question.values) {
    if (value == "-" ? !AnswerInput(question.mode, answer, answers, run)
                     : ((answers.*answer)(Trimmed(value)), run.writer.Failed())) {
      break;
    }
  }
  return run.reporter.AnyRefused() ? 2 : 0;
}

// The label list, standard input ("-") or the file named, read as
// AnswerChapters takes it.
WholeAnswer ChaptersOfList(const Question& question, const Tape& tape, ByteSource& in,
                           std::ostream& out) {
  const std::string& name = question.values.front();
  auto answer = [&](ByteSource& list) {
    return AnswerChapters({.tape = tape,
                           .list = list,
                           .list_name = name == "-" ? "standard input" : Shown(name),
                           .capture_start = question.capture_start,
                           .end = question.end,
                           .format = question.format,
                           .offset = question.offset,
                           .duration = question.duration,
                           .join_equal = question.join_equal},
                          out);
  };
  if (name == "-") return answer(in);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"", {FailureText(Shown(name), errno)}, 2};
  DescriptorSource file(fd);
  const WholeAnswer answered = answer(file);
  close(fd);
  return answered;
}

int Print(const WholeAnswer& answer, std::ostream& out, Reporter& reporter) {
  out << answer.out;
  for (const std::string& line : answer.err) {
    answer.exit_status == 0 ? reporter.Note(line) : reporter.Refuse(line);
  }
  return answer.exit_status;
}

}  // namespace

TableShape FitShape() {
  return {{{"reading"}, {"minutes"}, {"ends at"}, {"minutes left"}, {"short by", ShortBy}}, ""};
}

int AnswerMinutes(const Question& question, const Settings& settings, Run& run) {
  ValueAnswerer answers(settings.tape, settings.form, run.reporter, run.out);
  return AnswerEachValue(question, &ValueAnswerer::Minutes, answers, run);
}

int AnswerAt(const Question& question, const Settings& settings, Run& run) {
  ValueAnswerer answers(settings.tape, settings.form, run.reporter, run.out);
  return AnswerEachValue(question, &ValueAnswerer::At, answers, run);
}

int AnswerLeft(const Question& question, const Settings& settings, Run& run) {
  ValueAnswerer answers(settings.tape, settings.form, run.reporter, run.out);
  return AnswerEachValue(question, &ValueAnswerer::Left, answers, run);
}

// The other recorder's one-hour reading, then the readings.
int AnswerToHour(const Question& question, const Settings& settings, Run& run) {
  const Tape& tape = settings.tape;
  if (tape.curve || !tape.changes.empty()) {
    run.reporter.RefuseUsage(
        "--to-hour compares two recorders on the built-in model, at one speed");
    return 2;
  }
  if (question.values.empty()) {
    run.reporter.RefuseUsage("--to-hour needs the other recorder's one-hour reading");
    return 2;
  }
  const std::optional<Single> other =
      HourValue("--to-hour", question.values.front(), tape, run.reporter);
  if (!other) return 2;
  ValueAnswerer answers(tape, settings.form, run.reporter, run.out);
  answers.SetOtherRecorder(Calibrate(tape.type, tape.speed, *other));
  Question readings = question;
  readings.values.erase(readings.values.begin());
  return AnswerEachValue(readings, &ValueAnswerer::ToHour, answers, run);
}

// The chart and the fit take their values from the arguments alone.
int AnswerChart(const Question& question, const Settings& settings, Run& run) {
  if (!question.values.empty()) {
    run.reporter.Refuse("--chart takes no values: " + Shown(question.values.front()));
    return 2;
  }
  ValueAnswerer answers(settings.tape, settings.form, run.reporter, run.out);
  answers.ChartFor(settings.step);
  return 0;
}

int AnswerFit(const Question& question, const Settings& settings, Run& run) {
  if (question.values.size() != 2) {
    run.reporter.RefuseUsage("--fit needs a reading and a minute count");
    return 2;
  }
  ValueAnswerer answers(settings.tape, settings.form, run.reporter, run.out);
  const bool fits = answers.Fit(Trimmed(question.values[0]), Trimmed(question.values[1]));
  return run.reporter.AnyRefused() ? 2 : fits ? 0 : 1;
}

int AnswerCalibrate(const Question& question, const Settings& settings, Run& run) {
  return Print(AnswerCalibration(settings.tape, settings.curve, question.values, settings.form),
               run.out, run.reporter);
}

int AnswerChapterList(const Question& question, const Settings& settings, Run& run) {
  if (question.values.size() != 1) {
    run.reporter.RefuseUsage("--chapters needs one label list: a file, or - for standard input");
    return 2;
  }
  return Print(ChaptersOfList(question, settings.tape, run.in, run.out), run.out, run.reporter);
}

}  // namespace quillmere
