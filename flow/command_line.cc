#include "flow/command_line.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "flow/answers.h"
#include "flow/screens.h"
#include "model/counter_model.h"

namespace quillmere {

namespace {

constexpr std::string_view kMe = "quillmere: ";
constexpr std::size_t kMostDigits = 39;

enum class Mode { kMinutes, kAt, kChart, kLeft, kFit };

struct Request {
  std::optional<std::string_view> tape, speed, hour, step, format;
  std::optional<std::string_view> mode_option;  // as the user spelled it
  Mode mode = Mode::kMinutes;
  std::vector<std::string> values;
  bool any_option = false;  // one of the options above was seen
};

// A value as the messages show it: enough to recognise, never a flood, and
// no control byte that a terminal would act on. Bytes from 0x80 up are shown
// too: taken one by one they may be C1 controls (0x9b is CSI to an 8-bit
// terminal), and a value worth answering is plain digits anyway.
std::string Shown(std::string_view value) {
  if (value.empty()) return "\"\"";
  constexpr std::size_t kMostShown = 45;
  std::string shown;
  for (std::size_t i = 0; i < value.size() && i < kMostShown; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte >= 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  if (value.size() > kMostShown) shown += "...";
  return shown;
}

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
  void Line(const std::string& line) { out_ << line << '\n'; }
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
// Reading the arguments.

struct OptionSpec {
  std::string_view short_name, long_name;
  std::optional<std::string_view> Request::*value;
};
constexpr OptionSpec kValueOptions[] = {
    {"-t", "--tape", &Request::tape},   {"-s", "--speed", &Request::speed},
    {"-H", "--hour", &Request::hour},   {"", "--step", &Request::step},
    {"", "--format", &Request::format},
};

struct ModeSpec {
  std::string_view name;
  Mode mode;
};
constexpr ModeSpec kModes[] = {
    {"--at", Mode::kAt}, {"--chart", Mode::kChart}, {"--left", Mode::kLeft}, {"--fit", Mode::kFit}};

// A leading "-" that is not an option: a negative number, refused as a value.
bool LooksLikeValue(std::string_view arg) {
  return arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9');
}

// Fills `request`, or returns the one line that refuses the command line.
std::optional<std::string> ParseArguments(std::span<const std::string_view> args,
                                          Request& request) {
  bool only_values = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (only_values || LooksLikeValue(arg)) {
      request.values.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_values = true;
      continue;
    }
    const auto mode = std::find_if(std::begin(kModes), std::end(kModes),
                                   [&](const ModeSpec& m) { return m.name == arg; });
    if (mode != std::end(kModes)) {
      if (request.mode_option && *request.mode_option != arg) {
        return std::string(*request.mode_option) + " and " + std::string(arg) +
               " ask different questions: give one of them";
      }
      request.mode_option = arg;
      request.mode = mode->mode;
      request.any_option = true;
      continue;
    }
    bool known = false;
    for (const OptionSpec& option : kValueOptions) {
      std::optional<std::string_view> value;
      if (arg == option.long_name || (!option.short_name.empty() && arg == option.short_name)) {
        request.any_option = true;
        if (i + 1 == args.size()) return std::string(arg) + " needs a value";
        value = args[++i];
      } else if (arg.starts_with(option.long_name) && arg.size() > option.long_name.size() &&
                 arg[option.long_name.size()] == '=') {
        value = arg.substr(option.long_name.size() + 1);
      } else if (!option.short_name.empty() && arg.starts_with(option.short_name)) {
        value = arg.substr(option.short_name.size());  // -tT-60
      } else {
        continue;
      }
      request.*option.value = value;
      request.any_option = true;
      known = true;
      break;
    }
    if (!known) return UnknownArgument(arg);
  }
  return std::nullopt;
}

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

// As many digits as the one-hour field holds at 80 columns: it starts right
// behind its prompt, which shows the table value as a number.
std::size_t HourFieldRoom(int t, int s) {
  const std::size_t prompt = screens::kDefaultHourCounter.size() +
                             NumberPrintItem(DefaultHourCounter(t, s)).size() +
                             screens::kNewValueOrReturn.size();
  return 80 - prompt;
}

// ---------------------------------------------------------------------------
// The answers.

class Answers {
 public:
  Answers(const Tape& tape, bool csv, Reporter& reporter)
      : tape_(tape), csv_(csv), reporter_(reporter) {}

  void Header(std::initializer_list<std::string_view> names) {
    if (!csv_) return;
    std::string line;
    for (std::string_view name : names) {
      if (!line.empty()) line += ',';
      line += name;
    }
    reporter_.Line(line);
  }

  void Fields(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) {
      if (!line.empty()) line += csv_ ? ',' : '\t';
      line += field;
    }
    reporter_.Line(line);
  }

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
      Fields({std::string(text), ScreenNumber(MinutesBefore(tape_, *c))});
    }
  }

  void Left(std::string_view text) {
    if (const auto c = Reading(text)) {
      const int left = MinutesLeft(tape_, MinutesBefore(tape_, *c));
      Fields({std::string(text), ScreenNumber(FromWholeNumber(left))});
    }
  }

  void At(std::string_view text) {
    const std::optional<U128> m = MinuteCount(text);
    if (!m) return;
    if (const std::optional<U128> c = FirstReadingReaching(tape_, *m)) {
      Fields({std::string(text), CountText(*c)});
    } else {
      // The most with all its digits: the screens' seven would round it up.
      const auto most = static_cast<U128>(MostMinutes(tape_).ToFloat());
      reporter_.Refuse(Shown(text) + ": no reading reaches that many minutes (the most is " +
                       CountText(most) + ")");
    }
  }

  // Returns whether it fits.
  bool Fit(std::string_view reading_text, std::string_view duration_text) {
    const std::optional<Single> c = Reading(reading_text);
    const std::optional<U128> d = MinuteCount(duration_text);
    if (!c || !d) return true;
    const quillmere::Fit fit = FitRecording(tape_, *c, duration_text);
    const std::string reading(reading_text), duration(duration_text);
    if (fit.fits && csv_) {
      Fields({reading, duration, CountText(fit.end_reading),
              ScreenNumber(FromWholeNumber(fit.minutes_left)), ""});
    } else if (fit.fits) {
      Fields({reading, duration, CountText(fit.end_reading),
              ScreenNumber(FromWholeNumber(fit.minutes_left))});
    } else if (csv_) {
      Fields({reading, duration, "", "", fit.short_by});
    } else {
      Fields({reading, duration,
              "does not fit: " + fit.short_by + (fit.short_by == "1" ? " minute" : " minutes") +
                  " short"});
    }
    return fit.fits;
  }

  void ChartFor(int step) {
    const std::vector<ChartRow> rows = Chart(tape_, step);
    if (csv_) {
      Header({"minutes", "reading"});
      for (const ChartRow& row : rows)
        Fields({std::to_string(row.minutes), CountText(row.reading)});
      return;
    }
    reporter_.Line(std::string(TapeTypeLabel(tape_.t)) + " at " + std::string(SpeedLabel(tape_.s)) +
                   ", 1st hour counter " + ScreenNumber(tape_.calibration.hour_counter));
    const std::string minutes_title = "minutes";
    const std::string reading_title = "reading";
    std::size_t width = reading_title.size();
    for (const ChartRow& row : rows) width = std::max(width, CountText(row.reading).size());
    auto aligned = [&](const std::string& left, const std::string& right) {
      return std::string(minutes_title.size() - left.size(), ' ') + left + "  " +
             std::string(width - right.size(), ' ') + right;
    };
    reporter_.Line(aligned(minutes_title, reading_title));
    for (const ChartRow& row : rows) {
      reporter_.Line(aligned(std::to_string(row.minutes), CountText(row.reading)));
    }
  }

 private:
  Tape tape_;
  bool csv_;
  Reporter& reporter_;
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

std::string_view ModeName(const Request& request) {
  return request.mode_option.value_or("a reading");
}

struct Settings {
  Tape tape;
  bool csv = false;
  int step = 5;  // minutes between chart rows
};

// The tape, the one-hour reading and the form of the output; nullopt once
// one of them is refused, which `reporter` has said.
std::optional<Settings> ReadSettings(const Request& request, Reporter& reporter) {
  // Without a tape no value can be answered.
  if (!request.tape || !request.speed) {
    reporter.Refuse(std::string(ModeName(request)) + " needs -t TAPE and -s SPEED (see --help)");
    return std::nullopt;
  }
  const Choice tape_choice = TapeChoice(*request.tape);
  const Choice speed_choice = SpeedChoice(*request.speed);
  if (tape_choice.index == 0) reporter.Refuse(tape_choice.refusal);
  if (speed_choice.index == 0) reporter.Refuse(speed_choice.refusal);
  if (reporter.Refused()) return std::nullopt;
  Settings settings;
  settings.tape.t = tape_choice.index;
  settings.tape.s = speed_choice.index;

  Single hour;  // 0, as Enter alone gives, when left out
  if (request.hour) {
    const std::size_t room = HourFieldRoom(settings.tape.t, settings.tape.s);
    std::optional<Single> value;
    if (request.hour->size() <= room) {
      value = request.hour->empty() ? Single() : SmallNumber(*request.hour);
    }
    if (!value) {
      reporter.Refuse("-H " + Shown(*request.hour) +
                      ": a one-hour reading is a whole number of at most " + std::to_string(room) +
                      " digits");
      return std::nullopt;
    }
    hour = *value;
  }
  settings.tape.calibration = Calibrate(settings.tape.t, settings.tape.s, hour);

  if (request.format) {
    const std::string format = Lower(*request.format);
    if (format != "csv" && format != "text") {
      reporter.Refuse("--format " + Shown(*request.format) + ": csv or text is expected");
      return std::nullopt;
    }
    settings.csv = format == "csv";
  }

  if (request.step) {
    const int length = TapeLength(settings.tape);
    if (request.mode != Mode::kChart) {
      reporter.Refuse("--step goes with --chart");
      return std::nullopt;
    }
    const std::optional<U128> n =
        IsDigits(*request.step) ? ParseCount(*request.step) : std::nullopt;
    if (!n || *n < 1 || *n > static_cast<U128>(length)) {
      reporter.Refuse("--step " + Shown(*request.step) + ": a whole number of minutes from 1 to " +
                      std::to_string(length) + " is expected");
      return std::nullopt;
    }
    settings.step = static_cast<int>(*n);
  }
  return settings;
}

// The chart and the fit, which take their values from the arguments alone.
int AnswerChartOrFit(const Request& request, Answers& answers, const Settings& settings,
                     Reporter& reporter) {
  if (request.mode == Mode::kChart) {
    if (!request.values.empty()) {
      reporter.Refuse("--chart takes no values: " + Shown(request.values.front()));
      return 2;
    }
    answers.ChartFor(settings.step);
    return 0;
  }
  if (request.values.size() != 2) {
    reporter.Refuse("--fit needs a reading and a minute count (see --help)");
    return 2;
  }
  answers.Header({"reading", "minutes", "ends at", "minutes left", "short by"});
  const bool fits = answers.Fit(request.values[0], request.values[1]);
  return reporter.Refused() ? 2 : fits ? 0 : 1;
}

int Answer(std::span<const std::string_view> args, std::istream* in, std::ostream& out,
           std::ostream& err) {
  Reporter reporter(out, err);
  Request request;
  if (const std::optional<std::string> refusal = ParseArguments(args, request)) {
    reporter.Refuse(*refusal);
    return 2;
  }
  const std::optional<Settings> settings = ReadSettings(request, reporter);
  if (!settings) return 2;
  Answers answers(settings->tape, settings->csv, reporter);
  if (request.mode == Mode::kChart || request.mode == Mode::kFit) {
    return AnswerChartOrFit(request, answers, *settings, reporter);
  }

  // One answer per value: readings, or minute counts for --at.
  if (request.values.empty() && in == nullptr) {
    reporter.Refuse(std::string(request.mode == Mode::kAt ? "no minute counts" : "no readings") +
                    " given, and standard input is a terminal (see --help)");
    return 2;
  }
  void (Answers::*answer)(std::string_view) = &Answers::Minutes;
  if (request.mode == Mode::kMinutes) answers.Header({"reading", "minutes"});
  if (request.mode == Mode::kLeft) {
    answers.Header({"reading", "minutes left"});
    answer = &Answers::Left;
  }
  if (request.mode == Mode::kAt) {
    answers.Header({"minutes", "reading"});
    answer = &Answers::At;
  }
  if (!request.values.empty()) {
    for (const std::string& value : request.values) (answers.*answer)(value);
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

}  // namespace

std::string UnknownArgument(std::string_view arg) {
  return "unknown argument '" + Shown(arg) + "' (quillmere --help lists the options)";
}

bool AsksForAnswers(std::span<const std::string_view> args) {
  Request request;
  ParseArguments(args, request);
  return request.any_option;
}

int RunCommandLine(std::span<const std::string_view> args, std::istream* in, std::ostream& out,
                   std::ostream& err) {
  const int status = Answer(args, in, out, err);
  // Answers that never arrived are a failure, not a silent success.
  if (!out.flush()) {
    err << kMe << "standard output: the answers could not be written\n";
    return 1;
  }
  return status;
}

}  // namespace quillmere
