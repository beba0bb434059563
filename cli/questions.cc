// AnswerQuestion: the settings checked, then each value answered in turn.
#include "cli/questions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "cli/answers.h"
#include "cli/block_writer.h"
#include "cli/descriptor_streams.h"
#include "cli/hour_fit.h"
#include "cli/line_reader.h"
#include "cli/recorder_answers.h"
#include "cli/shown.h"
#include "cli/table.h"
#include "console/number_text.h"
#include "flow/hour_field.h"
#include "flow/screens.h"
#include "model/counter_model.h"

namespace quillmere {

namespace {

constexpr std::string_view kMe = "quillmere: ";
constexpr std::string_view kTryHelp = "Try 'quillmere --help' for more information.\n";
constexpr std::size_t kMostDigits = 39;

using Mode = Question::Mode;

// A number as the screens print it, without the sign position.
std::string ScreenNumber(Single x) { return SingleToText(x).substr(1); }

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Lines go out whole: stdout is flushed before each message, so that a
// terminal shows answers and refusals in the order they were made.
class Reporter {
 public:
  Reporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void Refuse(const std::string& message) {
    Note(message);
    refused_ = true;
  }
  // A line that refuses nothing: a warning, or what a file cannot hold.
  void Note(const std::string& message) {
    out_.flush();
    // One write for the line, as a shared terminal or log should get it.
    std::string line(kMe);
    if (line_ != 0) line += "line " + std::to_string(line_) + ": ";
    err_ << line + message + '\n' << std::flush;
  }
  // A refusal of the whole command, in the usage's form.
  void RefuseUsage(const std::string& message) {
    Refuse(message);
    err_ << kTryHelp;
    err_.flush();
  }
  // The line of standard input the values refused next come from; 0 for
  // the arguments.
  void SetLine(std::size_t line) { line_ = line; }
  bool Refused() const { return refused_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::size_t line_ = 0;
  bool refused_ = false;
};

// ---------------------------------------------------------------------------
// The tape, the speed and the one-hour reading.

// 0 for a refused type; the screens' numbers compare as numbers (T-060 is T-60).
struct Choice {
  int index = 0;
  std::string refusal;
};

std::optional<Single> SmallNumber(std::string_view digits) {
  if (!IsDigits(digits) || digits.size() > kMostDigits) return std::nullopt;
  return CheckedDigitsToSingle(digits);
}

Choice TapeChoice(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 2 && (digits[0] == 'T' || digits[0] == 't') && digits[1] == '-') {
    digits.remove_prefix(2);
  }
  const std::optional<Single> v = SmallNumber(digits);
  if (v == FromWholeNumber(60)) return {1, ""};
  if (v == FromWholeNumber(120)) return {2, ""};
  const std::string named = "-t " + Shown(text) + ": ";
  if (v == FromWholeNumber(180)) return {0, named + std::string(screens::kOnlyTwoTypes)};
  return {0, named + "a tape type of T-60 or T-120 is expected"};
}

Choice SpeedChoice(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "sp") return {1, ""};
  if (lower == "ep" || lower == "lp" || lower == "ep or lp") return {2, ""};
  if (lower == "slp") return {3, ""};
  const std::optional<Single> v = SmallNumber(text);
  if (v == FromWholeNumber(2)) return {1, ""};
  if (v == FromWholeNumber(4)) return {2, ""};
  if (v == FromWholeNumber(6)) return {3, ""};
  return {0, "-s " + Shown(text) + ": a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected"};
}

// ---------------------------------------------------------------------------
// The answers.

// "does not fit: 5 minutes short", in text; CSV has the number alone.
std::string ShortBy(const std::string& minutes) {
  return "does not fit: " + minutes + (minutes == "1" ? " minute" : " minutes") + " short";
}

// One row per value answered; a value refused gets no row.
class Answers {
 public:
  Answers(const Tape& tape, TableForm form, Reporter& reporter, std::ostream& out)
      : tape_(tape),
        convert_(tape.t, tape.s, tape.calibration),
        form_(form),
        reporter_(reporter),
        out_(out) {}

  // The table's header, or its title: once, before the first value.
  void Start(TableShape shape) { table_.emplace(form_, std::move(shape), out_); }

  // The reading's value, or a refusal naming it.
  std::optional<Single> Reading(std::string_view text) {
    if (!IsDigits(text) || text.size() > kMostDigits) {
      reporter_.Refuse(Shown(text) + ": a reading is a whole number of at most 39 digits");
      return std::nullopt;
    }
    const std::optional<Single> value = CheckedDigitsToSingle(text);
    if (!value) reporter_.Refuse(Shown(text) + ": too large for a reading");
    return value;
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
    if (const auto c = Reading(text)) Row(text, MinutesText(convert_(*c)));
  }

  void Left(std::string_view text) {
    if (const auto c = Reading(text)) {
      const int left = MinutesLeft(tape_, convert_(*c));
      Row(text, ScreenNumber(FromWholeNumber(left)));
    }
  }

  void At(std::string_view text) {
    const std::optional<U128> m = MinuteCount(text);
    if (!m) return;
    // The most any reading reaches is one slow conversion: once per run.
    if (!most_minutes_) most_minutes_ = static_cast<U128>(MostMinutes(tape_).ToFloat());
    if (const std::optional<U128> c = FirstReadingReaching(tape_, *m, *most_minutes_)) {
      Row(text, CountText(*c));
    } else {
      // The most with all its digits: the screens' seven would round it up.
      reporter_.Refuse(Shown(text) + ": no reading reaches that many minutes (the most is " +
                       CountText(*most_minutes_) + ")");
    }
  }

  // Returns whether it fits.
  bool Fit(std::string_view reading_text, std::string_view duration_text) {
    Start({{{"reading"}, {"minutes"}, {"ends at"}, {"minutes left"}, {"short by", ShortBy}}, ""});
    const std::optional<Single> c = Reading(reading_text);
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
    const auto c = Reading(text);
    if (!c) return;
    if (const std::optional<U128> there = ReadingOnOtherRecorder(tape_, *c, other_)) {
      Row(text, CountText(*there));
    } else {
      reporter_.Refuse(Shown(text) + ": no reading on the other recorder gets that far");
    }
  }

  void ChartFor(int step) {
    Start({{{"minutes"}, {"reading"}},
           std::string(TapeTypeLabel(tape_.t)) + " at " + std::string(SpeedLabel(tape_.s)) +
               ", 1st hour counter " + ScreenNumber(tape_.calibration.hour_counter)});
    for (const ChartRow& row : Chart(tape_, step)) {
      table_->Row({std::to_string(row.minutes), CountText(row.reading)});
    }
    table_->Finish();
  }

 private:
  Tape tape_;
  CounterConverter convert_;  // MinutesBefore, made fast for many readings
  TableForm form_;
  Reporter& reporter_;
  std::ostream& out_;
  std::optional<TablePrinter> table_;
  std::optional<U128> most_minutes_;
  Calibration other_;
  std::vector<std::string> row_ = {"", ""};  // a value and its answer, kept from row to row
  std::vector<std::string> minutes_texts_;   // by whole minutes, as far as the tape goes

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

constexpr std::string_view kBlanks = " \t\r";

// Without blanks at either end, as values are read wherever they come from.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Blanks around every value go, as around the readings on standard input;
// a label list's name is a file's, kept as typed.
Question WithoutBlanks(Question question) {
  for (std::optional<std::string>* value :
       {&question.tape, &question.speed, &question.hour, &question.step, &question.format,
        &question.capture_start, &question.end}) {
    if (*value) **value = Trimmed(**value);
  }
  if (question.mode != Question::Mode::kChapters) {
    for (std::string& value : question.values) value = Trimmed(value);
  }
  return question;
}

std::string ModeName(const Question& question) {
  return question.mode_option.value_or("a reading");
}

// A one-hour reading as the hour prompt takes it, for `option`: digits
// that fit its field, 0 or none for the table value.
std::optional<Single> HourValue(std::string_view option, const std::string& text, const Tape& tape,
                                Reporter& reporter) {
  const std::size_t room = HourFieldRoom(tape.t, tape.s);
  std::optional<Single> value;
  if (text.size() <= room) value = SmallNumber(text);  // an empty one too, as everywhere
  if (!value) {
    reporter.Refuse(std::string(option) + " " + Shown(text) +
                    ": a one-hour reading is a whole number of at most " + std::to_string(room) +
                    " digits");
  }
  return value;
}

// The largest one-hour reading the hour prompt takes: all nines.
U128 MostHour(const Tape& tape) {
  U128 most = 0;
  for (std::size_t i = 0; i < HourFieldRoom(tape.t, tape.s); ++i) most = most * 10 + 9;
  return most;
}

// The options that only some questions take.
bool RecorderOptionsFit(const Question& question, Reporter& reporter) {
  if (question.mode == Mode::kCalibrate && question.hour) {
    reporter.RefuseUsage("--calibrate finds the one-hour reading: give it no -H");
    return false;
  }
  for (const auto& [option, value] :
       {std::pair{"--capture-start", &question.capture_start}, std::pair{"--end", &question.end}}) {
    if (*value && question.mode != Mode::kChapters) {
      reporter.RefuseUsage(std::string(option) + " goes with --chapters");
      return false;
    }
  }
  return true;
}

struct Settings {
  Tape tape;
  TableForm form = TableForm::kText;
  int step = 5;  // minutes between chart rows
};

// The tape, the one-hour reading and the form of the output; nullopt once
// one of them is refused, which `reporter` has said.
std::optional<Settings> ReadSettings(const Question& question, Reporter& reporter) {
  // Without a tape no value can be answered.
  if (!question.tape || !question.speed) {
    reporter.RefuseUsage(ModeName(question) + " needs -t TAPE and -s SPEED");
    return std::nullopt;
  }
  const Choice tape_choice = TapeChoice(*question.tape);
  const Choice speed_choice = SpeedChoice(*question.speed);
  if (tape_choice.index == 0) reporter.Refuse(tape_choice.refusal);
  if (speed_choice.index == 0) reporter.Refuse(speed_choice.refusal);
  if (reporter.Refused()) return std::nullopt;
  Settings settings;
  settings.tape.t = tape_choice.index;
  settings.tape.s = speed_choice.index;

  Single hour;  // 0, as Enter alone gives, when left out
  if (question.hour) {
    const std::optional<Single> value = HourValue("-H", *question.hour, settings.tape, reporter);
    if (!value) return std::nullopt;
    hour = *value;
  }
  settings.tape.calibration = Calibrate(settings.tape.t, settings.tape.s, hour);
  if (!RecorderOptionsFit(question, reporter)) return std::nullopt;

  // The chapter files' forms are the chapters' own to check.
  if (question.format && question.mode != Mode::kChapters) {
    const std::string format = Lower(*question.format);
    if (format != "csv" && format != "text") {
      reporter.Refuse("--format " + Shown(*question.format) + ": csv or text is expected");
      return std::nullopt;
    }
    if (format == "csv") settings.form = TableForm::kCsv;
  }

  if (question.step) {
    const int length = TapeLength(settings.tape);
    if (question.mode != Mode::kChart) {
      reporter.Refuse("--step goes with --chart");
      return std::nullopt;
    }
    const std::optional<U128> n =
        IsDigits(*question.step) ? ParseCount(*question.step) : std::nullopt;
    if (!n || *n < 1 || *n > static_cast<U128>(length)) {
      reporter.Refuse("--step " + Shown(*question.step) + ": a whole number of minutes from 1 to " +
                      std::to_string(length) + " is expected");
      return std::nullopt;
    }
    settings.step = static_cast<int>(*n);
  }
  return settings;
}

// The chart and the fit, which take their values from the arguments alone.
int AnswerChartOrFit(const Question& question, Answers& answers, const Settings& settings,
                     Reporter& reporter) {
  if (question.mode == Mode::kChart) {
    if (!question.values.empty()) {
      reporter.Refuse("--chart takes no values: " + Shown(question.values.front()));
      return 2;
    }
    answers.ChartFor(settings.step);
    return 0;
  }
  if (question.values.size() != 2) {
    reporter.RefuseUsage("--fit needs a reading and a minute count");
    return 2;
  }
  const bool fits = answers.Fit(Trimmed(question.values[0]), Trimmed(question.values[1]));
  return reporter.Refused() ? 2 : fits ? 0 : 1;
}

// The columns each question's answers have; fed back in, a CSV header of the
// question's own is passed over, and one of another refused.
TableShape ShapeOf(Mode mode) {
  switch (mode) {
    case Mode::kMinutes: return {{{"reading"}, {"minutes"}}, ""};
    case Mode::kLeft: return {{{"reading"}, {"minutes left"}}, ""};
    case Mode::kAt: return {{{"minutes"}, {"reading"}}, ""};
    case Mode::kChart: return {{{"minutes"}, {"reading"}}, ""};
    case Mode::kToHour: return {{{"reading"}, {"reading there"}}, ""};
    case Mode::kFit:
    case Mode::kCalibrate:
    case Mode::kChapters: break;
  }
  return {{{"reading"}, {"minutes"}, {"ends at"}, {"minutes left"}, {"short by", ShortBy}}, ""};
}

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
    if (text == CsvHeader(ShapeOf(mode_).columns)) return true;
    for (Mode other : {Mode::kMinutes, Mode::kLeft, Mode::kAt, Mode::kFit}) {
      if (text == CsvHeader(ShapeOf(other).columns)) {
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

// What AnswerEachValue needs of the run: the input and the output's state.
struct Flow {
  ByteSource& in;
  BlockWriter& writer;
  std::ostream& out;
  Reporter& reporter;
};

// Each line of standard input answered as it comes; returns false once a
// read or a write failed, which has been said.
bool AnswerInput(Mode mode, void (Answers::*answer)(std::string_view), Answers& answers,
                 Flow& flow) {
  // A pipe gets each answer as soon as the input pauses.
  LineReader reader(flow.in, [&] { flow.out.flush(); });
  InputValues values(mode, flow.reporter);
  while (const std::optional<InputLine> line = reader.Next()) {
    if (const std::optional<std::string_view> value = values.ValueOf(*line)) {
      (answers.*answer)(*value);
    }
    if (flow.writer.Failed()) return false;
    if (values.Foreign()) break;
  }
  flow.reporter.SetLine(0);
  if (flow.in.Error() != 0) {
    flow.reporter.Refuse(FailureText("standard input", flow.in.Error()));
    return false;
  }
  return true;
}

// One answer per value, readings or minute counts for --at, from the
// arguments, and from standard input for "-" or when none is given.
int AnswerEachValue(const Question& question, Answers& answers, bool in_is_terminal, Flow& flow) {
  if (question.values.empty() && in_is_terminal) {
    flow.reporter.RefuseUsage(
        std::string(question.mode == Mode::kAt ? "no minute counts" : "no readings") +
        " given, and standard input is a terminal");
    return 2;
  }
  void (Answers::*answer)(std::string_view) = &Answers::Minutes;
  if (question.mode == Mode::kLeft) answer = &Answers::Left;
  if (question.mode == Mode::kAt) answer = &Answers::At;
  if (question.mode == Mode::kToHour) answer = &Answers::ToHour;
  answers.Start(ShapeOf(question.mode));
  if (question.values.empty()) {
    AnswerInput(question.mode, answer, answers, flow);
  }
  for (const std::string& value : question.values) {
    if (value == "-" ? !AnswerInput(question.mode, answer, answers, flow)
                     : ((answers.*answer)(Trimmed(value)), flow.writer.Failed())) {
      break;
    }
  }
  return flow.reporter.Refused() ? 2 : 0;
}

// The label list: standard input ("-") or the file named, read as
// AnswerChapters takes it.
WholeAnswer AnswerChapterList(const ChapterQuestion& question, const std::string& name,
                              std::ostream& out) {
  if (name == "-") return AnswerChapters(question, out);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"", {FailureText(Shown(name), errno)}, 2};
  DescriptorSource file(fd);
  const WholeAnswer answer = AnswerChapters({.tape = question.tape,
                                             .list = file,
                                             .list_name = question.list_name,
                                             .capture_start = question.capture_start,
                                             .end = question.end,
                                             .format = question.format},
                                            out);
  close(fd);
  return answer;
}

int Print(const WholeAnswer& answer, std::ostream& out, Reporter& reporter) {
  out << answer.out;
  for (const std::string& line : answer.err) {
    answer.exit_status == 0 ? reporter.Note(line) : reporter.Refuse(line);
  }
  return answer.exit_status;
}

// --calibrate, --chapters and --to-hour: one's own recorder, and others.
int AnswerForRecorders(const Question& question, const Settings& settings, Answers& answers,
                       bool in_is_terminal, Flow& flow) {
  Reporter& reporter = flow.reporter;
  const Tape& tape = settings.tape;
  if (question.mode == Mode::kCalibrate) {
    return Print(AnswerCalibration(tape.t, tape.s, question.values, settings.form, MostHour(tape)),
                 flow.out, reporter);
  }
  if (question.mode == Mode::kChapters) {
    if (question.values.size() != 1) {
      reporter.RefuseUsage("--chapters needs one label list: a file, or - for standard input");
      return 2;
    }
    const std::string& name = question.values.front();
    return Print(AnswerChapterList({.tape = tape,
                                    .list = flow.in,
                                    .list_name = name == "-" ? "standard input" : Shown(name),
                                    .capture_start = question.capture_start,
                                    .end = question.end,
                                    .format = question.format},
                                   name, flow.out),
                 flow.out, reporter);
  }
  if (question.values.empty()) {
    reporter.RefuseUsage("--to-hour needs the other recorder's one-hour reading");
    return 2;
  }
  const std::optional<Single> other =
      HourValue("--to-hour", question.values.front(), tape, reporter);
  if (!other) return 2;
  answers.SetOtherRecorder(Calibrate(tape.t, tape.s, *other));
  Question readings = question;
  readings.values.erase(readings.values.begin());
  return AnswerEachValue(readings, answers, in_is_terminal, flow);
}

int Answer(const Question& typed, const Streams& streams, BlockWriter& writer, std::ostream& out) {
  const Question question = WithoutBlanks(typed);
  Reporter reporter(out, streams.err);
  const std::optional<Settings> settings = ReadSettings(question, reporter);
  if (!settings) return 2;
  Answers answers(settings->tape, settings->form, reporter, out);
  if (question.mode == Mode::kChart || question.mode == Mode::kFit) {
    return AnswerChartOrFit(question, answers, *settings, reporter);
  }
  Flow flow{streams.in, writer, out, reporter};
  if (question.mode == Mode::kCalibrate || question.mode == Mode::kChapters ||
      question.mode == Mode::kToHour) {
    return AnswerForRecorders(question, *settings, answers, streams.in_is_terminal, flow);
  }
  return AnswerEachValue(question, answers, streams.in_is_terminal, flow);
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
