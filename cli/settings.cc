#include "cli/settings.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "answers/answers.h"
#include "answers/shown.h"
#include "console/number_text.h"
#include "texts/screens.h"

namespace quillmere {

namespace {

using Mode = Question::Mode;

constexpr std::size_t kMostDigits = 39;
constexpr std::string_view kBlanks = " \t\r";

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

std::optional<Single> SmallNumber(std::string_view digits) {
  if (!IsDigits(digits) || digits.size() > kMostDigits) return std::nullopt;
  return CheckedDigitsToSingle(digits);
}

// A tape type or speed, or the refusal of the text that names none; the
// screens' numbers compare as numbers (T-060 is T-60).
template <class Choice>
using Chosen = std::variant<Choice, std::string>;

Chosen<TapeType> TapeChoice(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 2 && (digits[0] == 'T' || digits[0] == 't') && digits[1] == '-') {
    digits.remove_prefix(2);
  }
  const std::optional<Single> v = SmallNumber(digits);
  const std::optional<TapeType> type = v ? TapeTypeNamed(*v) : std::nullopt;
  if (type && IsModelled(*type)) return *type;
  const std::string named = "-t " + Shown(text) + ": ";
  if (type) return named + std::string(screens::kOnlyTwoTypes);
  return named + "a tape type of T-60 or T-120 is expected";
}

Chosen<Speed> SpeedChoice(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower == "sp") return Speed::kSP;
  if (lower == "ep" || lower == "lp" || lower == "ep or lp") return Speed::kEPorLP;
  if (lower == "slp") return Speed::kSLP;
  const std::optional<Single> v = SmallNumber(text);
  if (const std::optional<Speed> speed = v ? SpeedNamed(*v) : std::nullopt) return *speed;
  return "-s " + Shown(text) + ": a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected";
}

std::string ModeName(const Question& question) {
  return question.mode_option.value_or("a reading");
}

// The option of the question whose row has `takes` set.
std::string TakerOf(bool QuestionSpec::*takes) {
  for (const QuestionSpec& spec : QuestionTable()) {
    if (spec.*takes) return std::string(spec.option);
  }
  return "";
}

// The options that only some questions take.
bool OptionsFit(const Question& question, const QuestionSpec& spec, Reporter& reporter) {
  if (!spec.takes_hour && question.hour) {
    reporter.RefuseUsage(std::string(spec.option) + " finds the one-hour reading: give it no -H");
    return false;
  }
  for (const auto& [option, given] :
       {std::pair{"--capture-start", question.capture_start.has_value()},
        std::pair{"--end", question.end.has_value()},
        std::pair{"--offset", question.offset.has_value()},
        std::pair{"--duration", question.duration.has_value()},
        std::pair{"--join-equal", question.join_equal}}) {
    if (given && !spec.chapter_options) {
      reporter.RefuseUsage(std::string(option) + " goes with " +
                           TakerOf(&QuestionSpec::chapter_options));
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

Question WithoutBlanks(Question question) {
  for (std::optional<std::string>* value :
       {&question.tape, &question.speed, &question.hour, &question.step, &question.format,
        &question.capture_start, &question.end, &question.offset, &question.duration}) {
    if (*value) **value = Trimmed(**value);
  }
  if (question.mode != Mode::kChapters) {
    for (std::string& value : question.values) value = Trimmed(value);
  }
  return question;
}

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

std::optional<Settings> ReadSettings(const Question& question, const QuestionSpec& spec,
                                     Reporter& reporter) {
  // Without a tape no value can be answered.
  if (!question.tape || !question.speed) {
    reporter.RefuseUsage(ModeName(question) + " needs -t TAPE and -s SPEED");
    return std::nullopt;
  }
  const Chosen<TapeType> type = TapeChoice(*question.tape);
  const Chosen<Speed> speed = SpeedChoice(*question.speed);
  if (const std::string* refusal = std::get_if<std::string>(&type)) reporter.Refuse(*refusal);
  if (const std::string* refusal = std::get_if<std::string>(&speed)) reporter.Refuse(*refusal);
  if (reporter.AnyRefused()) return std::nullopt;
  Settings settings;
  settings.tape.type = std::get<TapeType>(type);
  settings.tape.speed = std::get<Speed>(speed);

  Single hour;  // 0, as Enter alone gives, when left out
  if (question.hour) {
    const std::optional<Single> value = HourValue("-H", *question.hour, settings.tape, reporter);
    if (!value) return std::nullopt;
    hour = *value;
  }
  settings.tape.calibration = Calibrate(settings.tape.type, settings.tape.speed, hour);
  if (!OptionsFit(question, spec, reporter)) return std::nullopt;

  // The chapter files' forms are the chapters' own to check.
  if (question.format && !spec.chapter_options) {
    const std::string format = Lower(*question.format);
    if (format != "csv" && format != "text") {
      reporter.Refuse("--format " + Shown(*question.format) + ": csv or text is expected");
      return std::nullopt;
    }
    if (format == "csv") settings.form = TableForm::kCsv;
  }

  if (question.step) {
    const int length = TapeLength(settings.tape);
    if (!spec.takes_step) {
      reporter.Refuse("--step goes with " + TakerOf(&QuestionSpec::takes_step));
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

}  // namespace quillmere
