// AnswerQuestion: the settings checked, then each value answered in turn.
#include "cli/questions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/answers.h"
#include "cli/shown.h"
#include "cli/table.h"
#include "console/number_text.h"
#include "flow/hour_field.h"
#include "flow/screens.h"
#include "model/counter_model.h"

namespace quillmere {

namespace {

constexpr std::string_view kMe = "quillmere: ";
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
    out_.flush();
    err_ << kMe << message << '\n';
    err_.flush();
    refused_ = true;
  }
  bool Refused() const { return refused_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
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
      : tape_(tape), form_(form), reporter_(reporter), out_(out) {}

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
    if (const auto c = Reading(text)) {
      table_->Row({std::string(text), ScreenNumber(MinutesBefore(tape_, *c))});
    }
  }

  void Left(std::string_view text) {
    if (const auto c = Reading(text)) {
      const int left = MinutesLeft(tape_, MinutesBefore(tape_, *c));
      table_->Row({std::string(text), ScreenNumber(FromWholeNumber(left))});
    }
  }

  void At(std::string_view text) {
    const std::optional<U128> m = MinuteCount(text);
    if (!m) return;
    if (const std::optional<U128> c = FirstReadingReaching(tape_, *m)) {
      table_->Row({std::string(text), CountText(*c)});
    } else {
      // The most with all its digits: the screens' seven would round it up.
      const auto most = static_cast<U128>(MostMinutes(tape_).ToFloat());
      reporter_.Refuse(Shown(text) + ": no reading reaches that many minutes (the most is " +
                       CountText(most) + ")");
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
  TableForm form_;
  Reporter& reporter_;
  std::ostream& out_;
  std::optional<TablePrinter> table_;
};

// Calls `take` with each line of `in`, without a CR before the LF and without
// blanks at either end; blank lines are skipped.
template <typename Take>
void ForEachInputLine(std::istream& in, Take take) {
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const std::size_t last = line.find_last_not_of(" \t\r");
    take(std::string_view(line).substr(first, last - first + 1));
  }
}

std::string ModeName(const Question& question) {
  return question.mode_option.value_or("a reading");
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
    reporter.Refuse(ModeName(question) + " needs -t TAPE and -s SPEED (see --help)");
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
    const std::size_t room = HourFieldRoom(settings.tape.t, settings.tape.s);
    std::optional<Single> value;
    if (question.hour->size() <= room) {
      value = question.hour->empty() ? Single() : SmallNumber(*question.hour);
    }
    if (!value) {
      reporter.Refuse("-H " + Shown(*question.hour) +
                      ": a one-hour reading is a whole number of at most " + std::to_string(room) +
                      " digits");
      return std::nullopt;
    }
    hour = *value;
  }
  settings.tape.calibration = Calibrate(settings.tape.t, settings.tape.s, hour);

  if (question.format) {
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
    reporter.Refuse("--fit needs a reading and a minute count (see --help)");
    return 2;
  }
  const bool fits = answers.Fit(question.values[0], question.values[1]);
  return reporter.Refused() ? 2 : fits ? 0 : 1;
}

// One answer per value, readings or minute counts for --at, from the
// arguments or else from `in`.
int AnswerEachValue(const Question& question, Answers& answers, std::istream* in, std::ostream& out,
                    Reporter& reporter) {
  if (question.values.empty() && in == nullptr) {
    reporter.Refuse(std::string(question.mode == Mode::kAt ? "no minute counts" : "no readings") +
                    " given, and standard input is a terminal (see --help)");
    return 2;
  }
  void (Answers::*answer)(std::string_view) = &Answers::Minutes;
  if (question.mode == Mode::kMinutes) answers.Start({{{"reading"}, {"minutes"}}, ""});
  if (question.mode == Mode::kLeft) {
    answers.Start({{{"reading"}, {"minutes left"}}, ""});
    answer = &Answers::Left;
  }
  if (question.mode == Mode::kAt) {
    answers.Start({{{"minutes"}, {"reading"}}, ""});
    answer = &Answers::At;
  }
  if (!question.values.empty()) {
    for (const std::string& value : question.values) (answers.*answer)(value);
  } else {
    // Each line is answered as it comes, so that a pipe gets its answers
    // while it is still open.
    ForEachInputLine(*in, [&](std::string_view value) {
      (answers.*answer)(value);
      out.flush();
    });
  }
  return reporter.Refused() ? 2 : 0;
}

int Answer(const Question& question, std::istream* in, std::ostream& out, std::ostream& err) {
  Reporter reporter(out, err);
  const std::optional<Settings> settings = ReadSettings(question, reporter);
  if (!settings) return 2;
  Answers answers(settings->tape, settings->form, reporter, out);
  if (question.mode == Mode::kChart || question.mode == Mode::kFit) {
    return AnswerChartOrFit(question, answers, *settings, reporter);
  }
  return AnswerEachValue(question, answers, in, out, reporter);
}

}  // namespace

int AnswerQuestion(const Question& question, std::istream* in, std::ostream& out,
                   std::ostream& err) {
  const int status = Answer(question, in, out, err);
  // Answers that never arrived are a failure, not a silent success.
  if (!out.flush()) {
    err << kMe << "standard output: the answers could not be written\n";
    return 1;
  }
  return status;
}

}  // namespace quillmere
