/*
 * Turns a question's typed options into one checked Settings, or into refusals on the reporter and
 * nullopt. Tape and speed are read first, since the later limits and the fit depend on them; then
 * come options the question does not take, the known points and the fit, and last the output's
 * form and the chart's step. The tape passes through FitFirst by value and comes back ready for
 * answers. The checks compare text exactly, so the question should have gone through WithoutBlanks
 * before.
 */
#include "cli/settings.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "answers/answers.h"
#include "answers/shown.h"
#include "answers/tape_fit.h"
#include "cli/known_points.h"
#include "console/number_text.h"

namespace quillmere {

namespace {

using Mode = Question::Mode;

constexpr std::size_t kMostDigits = 39;
// The carriage return counts as a blank, so that text from a line ending in CR LF loses it.
constexpr std::string_view kBlanks = " \t\r";

// The test for emptiness is needed because all_of holds for an empty range. Signs and decimal
// points fail, and the locale plays no part.
bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Changes ASCII letters alone; other bytes, such as those of UTF-8 text, pass through as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Text that is empty, too long or not all digits gives nullopt without a message: the callers word
// the refusal. Leading zeros count towards the length.
std::optional<Single> SmallNumber(std::string_view digits) {
  if (!IsDigits(digits) || digits.size() > kMostDigits) return std::nullopt;
  return CheckedDigitsToSingle(digits);
}

// A tape type or speed, or the refusal of the text that names none; the
// screens' numbers compare as numbers (T-060 is T-60).
template <class Choice>
using Chosen = std::variant<Choice, std::string>;

// The tape's name, and where the built-in model serves it, its type; the
// screens' numbers compare as numbers (T-060 is T-60).
struct TapeChosen {
  TapeNamed name;
  // Keeps this default when the tape is known by its name alone, and says nothing about such a
  // tape.
  TapeType type = TapeType::kT60;
};

// Tries the built-in model's tapes first, then whatever else ReadTapeName takes. "T-060" loses its
// prefix, becomes the number 60 and matches T-60; "E-180" is not all digits, so it goes on to the
// second step.
Chosen<TapeChosen> TapeChoice(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 2 && (digits[0] == 'T' || digits[0] == 't') && digits[1] == '-') {
    digits.remove_prefix(2);
  }
  const std::optional<Single> v = SmallNumber(digits);
  const std::optional<TapeType> type = v ? TapeTypeNamed(*v) : std::nullopt;
  if (type && IsModelled(*type)) {
    // The name is made from the type and not from the text, so that T-060 and T-60 lead to the
    // same settings.
    return TapeChosen{.name = {.sp_minutes = 60 * static_cast<int>(*type), .pal = false},
                      .type = *type};
  }
  if (const std::optional<TapeNamed> name = ReadTapeName(text)) return TapeChosen{.name = *name};
  return "-t " + Shown(text) +
         ": a tape of T-n or E-n is expected, n its minutes at SP from 10 to 600 (T-60, E-180)";
}

// Whether the question reads its values from standard input.
bool ReadsInput(const Question& question, const QuestionRow& row) {
  if (std::find(question.values.begin(), question.values.end(), "-") != question.values.end()) {
    return true;
  }
  // Without a "-", input is read when no readings were typed. The first value of --to-hour is H2
  // and no reading, so there one value still counts as none.
  return row.values_from_input &&
         question.values.size() <= (question.mode == Mode::kToHour ? 1u : 0u);
}

std::string ModeName(const Question& question) {
  return question.mode_option.value_or("a reading");
}

// The option of the question whose row has `takes` set.
std::string TakerOf(bool QuestionRow::*takes) {
  for (const QuestionRow& row : QuestionTable()) {
    if (row.*takes) return std::string(row.option);
  }
  return "";
}

// The options that only some questions take.
bool OptionsFit(const Question& question, const QuestionRow& row, Reporter& reporter) {
  if (!row.takes_hour && question.hour) {
    reporter.RefuseUsage(std::string(row.option) + " finds the one-hour reading: give it no -H");
    return false;
  }
  // The first misplaced option ends the check, so one refusal is given even when several do not
  // fit.
  for (const auto& [option, given] :
       {std::pair{"--capture-start", question.capture_start.has_value()},
        std::pair{"--end", question.end.has_value()},
        std::pair{"--offset", question.offset.has_value()},
        std::pair{"--duration", question.duration.has_value()},
        std::pair{"--join-equal", question.join_equal}}) {
    if (given && !row.chapter_options) {
      reporter.RefuseUsage(std::string(option) + " goes with " +
                           TakerOf(&QuestionRow::chapter_options));
      return false;
    }
  }
  return true;
}

// The tape's speed changes, its known points and -H, and then the tape the
// points fit (said in one line on `reporter`); nullopt once one of them is
// refused. --calibrate fits its own values: here it takes no points.
std::optional<Tape> FitFirst(const Question& question, const QuestionRow& row, ByteSource& in,
                             Tape tape, Reporter& reporter) {
  // sp_minutes is still 0 for a tape the built-in model serves, as ReadSettings fills it in for
  // other tapes alone.
  const bool built_in = tape.sp_minutes == 0;
  std::optional<std::vector<SpeedChange>> changes = ReadSpeedChanges(question, tape.pal, reporter);
  if (!changes) return std::nullopt;
  tape.changes = *std::move(changes);
  // ReadsInput tells the reader of known points whether the question's values claim standard
  // input, which --known-from - would read as well.
  const std::optional<std::vector<KnownPoint>> points =
      ReadKnownPoints(question, in, ReadsInput(question, row), reporter);
  if (!points) return std::nullopt;
  if (question.hour && !points->empty()) {
    reporter.RefuseUsage("-H and known points both give the fit: give one of them");
    return std::nullopt;
  }
  // Has to come before HourValue: outside the built-in model the tape's type is a mere default,
  // and a digit limit taken from it would mean nothing.
  if (question.hour && (!built_in || question.curve)) {
    reporter.RefuseUsage(
        "-H is the built-in model's one-hour reading, for T-60 and T-120 without --curve");
    return std::nullopt;
  }
  Single hour;  // 0, as Enter alone gives, when left out
  if (question.hour) {
    const std::optional<Single> value = HourValue("-H", *question.hour, tape, reporter);
    if (!value) return std::nullopt;
    hour = *value;
  }
  tape.calibration = Calibrate(tape.type, tape.speed, hour);
  // --calibrate leaves with its tape not yet fitted, since its values are the points and
  // AnswerCalibration does the fitting.
  if (question.mode == Mode::kCalibrate) {
    if (!points->empty()) {
      reporter.RefuseUsage("--calibrate takes its known points as its values: give no -k");
      return std::nullopt;
    }
    if (question.curve && !built_in) {
      reporter.RefuseUsage("--curve is for T-60 and T-120: any other tape is a curve already");
      return std::nullopt;
    }
    return tape;
  }
  std::variant<FittedTape, std::string> fitted =
      FitTape({.tape = tape, .points = *points, .curve = question.curve});
  if (const std::string* refusal = std::get_if<std::string>(&fitted)) {
    reporter.Refuse(*refusal);
    return std::nullopt;
  }
  FittedTape& fit = std::get<FittedTape>(fitted);
  if (!fit.summary.empty()) reporter.Note(fit.summary);
  // `fit` refers into `fitted`, so without the explicit move the tape would be copied.
  return std::move(fit.tape);
}

}  // namespace

// Returns a view into the caller's characters, which must outlive it. In " 3500\r" the first kept
// character is at 1 and the last at 4, so four remain; blanks alone give an empty view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Works on its own copy, so the caller's question stays as typed. It has to run before ReadsInput,
// which knows standard input by exactly "-".
Question WithoutBlanks(Question question) {
  for (std::optional<std::string>* value :
       {&question.tape, &question.speed, &question.hour, &question.step, &question.format,
        &question.capture_start, &question.end, &question.offset, &question.duration}) {
    // An option left out stays left out; one of blanks alone becomes an empty string and still
    // counts as given.
    if (*value) **value = Trimmed(**value);
  }
  for (std::vector<std::string>* values : {&question.known, &question.then}) {
    for (std::string& value : *values) value = Trimmed(value);
  }
  if (question.mode != Mode::kChapters) {
    for (std::string& value : question.values) value = Trimmed(value);
  }
  return question;
}

// The length is that of the text, not of the number: with room for 4 digits, "03500" is refused
// although 3500 would fit.
std::optional<Single> HourValue(std::string_view option, const std::string& text, const Tape& tape,
                                Reporter& reporter) {
  const std::size_t room = MostHourDigits(tape.type, tape.speed);
  std::optional<Single> value;
  if (text.size() <= room) value = SmallNumber(text);  // an empty one too, as everywhere
  if (!value) {
    reporter.Refuse(std::string(option) + " " + Shown(text) +
                    ": a one-hour reading is a whole number of at most " + std::to_string(room) +
                    " digits");
  }
  return value;
}

std::optional<Settings> ReadSettings(const Question& question, const QuestionRow& row,
                                     ByteSource& in, Reporter& reporter) {
  // Without a tape no value can be answered.
  if (!question.tape || !question.speed) {
    reporter.RefuseUsage(ModeName(question) + " needs -t TAPE and -s SPEED");
    return std::nullopt;
  }
  const Chosen<TapeChosen> type = TapeChoice(*question.tape);
  // Reading the speed needs to know whether the tape is PAL. A refused tape counts as not PAL, so
  // that the speed is still checked and both faults show in one run.
  const bool pal = std::holds_alternative<TapeChosen>(type) && std::get<TapeChosen>(type).name.pal;
  const Chosen<Speed> speed = ReadSpeed(*question.speed, "-s " + Shown(*question.speed), pal);
  if (const std::string* refusal = std::get_if<std::string>(&type)) reporter.Refuse(*refusal);
  if (const std::string* refusal = std::get_if<std::string>(&speed)) reporter.Refuse(*refusal);
  // Past this point both variants hold a choice, which the std::get calls below rely on.
  if (reporter.AnyRefused()) return std::nullopt;
  Settings settings;
  const TapeChosen& chosen = std::get<TapeChosen>(type);
  settings.tape.type = chosen.type;
  settings.tape.speed = std::get<Speed>(speed);
  // Left at 0 for the built-in model's tapes, which is how FitFirst and AnswerCalibration tell
  // them apart.
  if (!HasBuiltInModel(chosen.name)) {
    settings.tape.sp_minutes = chosen.name.sp_minutes;
    settings.tape.pal = chosen.name.pal;
  }
  settings.curve = question.curve;
  if (!OptionsFit(question, row, reporter)) return std::nullopt;
  // The tape is moved out here and put back after the check, so settings.tape must not be read in
  // between.
  std::optional<Tape> tape = FitFirst(question, row, in, std::move(settings.tape), reporter);
  if (!tape) return std::nullopt;
  settings.tape = *std::move(tape);

  // The chapter files' forms are the chapters' own to check.
  if (question.format && !row.chapter_options) {
    // Lowered for the comparison, so "CSV" passes, while a refusal shows the text as typed. "text"
    // needs no assignment, being the default form.
    const std::string format = Lower(*question.format);
    if (format != "csv" && format != "text") {
      reporter.Refuse("--format " + Shown(*question.format) + ": csv or text is expected");
      return std::nullopt;
    }
    if (format == "csv") settings.form = TableForm::kCsv;
  }

  if (question.step) {
    const int length = TapeLength(settings.tape);
    if (!row.takes_step) {
      reporter.Refuse("--step goes with " + TakerOf(&QuestionRow::takes_step));
      return std::nullopt;
    }
    // IsDigits stands before ParseCount so that nothing but plain digits is taken here, whatever
    // other forms ParseCount reads.
    const std::optional<U128> n =
        IsDigits(*question.step) ? ParseCount(*question.step) : std::nullopt;
    if (!n || *n < 1 || *n > static_cast<U128>(length)) {
      reporter.Refuse("--step " + Shown(*question.step) + ": a whole number of minutes from 1 to " +
                      std::to_string(length) + " is expected");
      return std::nullopt;
    }
    // The check above keeps the count between 1 and an int, so the narrowing loses nothing.
    settings.step = static_cast<int>(*n);
  }
  return settings;
}

}  // namespace quillmere
