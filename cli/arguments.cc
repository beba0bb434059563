// Invocation: one pass over the arguments, as a question's options read them.
#include "cli/arguments.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "cli/shown.h"

namespace quillmere {

namespace {

using Mode = Question::Mode;

struct OptionSpec {
  std::string_view short_name, long_name;
  std::optional<std::string> Question::*value;
};
constexpr OptionSpec kValueOptions[] = {
    {"-t", "--tape", &Question::tape},   {"-s", "--speed", &Question::speed},
    {"-H", "--hour", &Question::hour},   {"", "--step", &Question::step},
    {"", "--format", &Question::format},
};

struct ModeSpec {
  std::string_view name;
  Mode mode;
};
constexpr ModeSpec kModes[] = {
    {"--at", Mode::kAt}, {"--chart", Mode::kChart}, {"--left", Mode::kLeft}, {"--fit", Mode::kFit}};

std::string UnknownArgument(std::string_view arg) {
  return "unknown argument '" + Shown(arg) + "' (quillmere --help lists the options)";
}

// A leading "-" that is not an option: a negative number, refused as a value.
bool LooksLikeValue(std::string_view arg) {
  return arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9');
}

// The arguments read as a question's, up to the first that refuses them.
struct Reading {
  Question question;
  bool any_option = false;             // one of the question's options was seen
  std::optional<std::string> refusal;  // the line that refuses the arguments
};

// One of the value options at args[i] (taking args[i + 1] when it is the
// option's value): whether it is one.
bool TakeValueOption(std::span<const std::string_view> args, std::size_t& i, Reading& reading) {
  const std::string_view arg = args[i];
  for (const OptionSpec& option : kValueOptions) {
    std::optional<std::string_view> value;
    if (arg == option.long_name || (!option.short_name.empty() && arg == option.short_name)) {
      reading.any_option = true;
      if (i + 1 == args.size()) {
        reading.refusal = std::string(arg) + " needs a value";
        return true;
      }
      value = args[++i];
    } else if (arg.starts_with(option.long_name) && arg.size() > option.long_name.size() &&
               arg[option.long_name.size()] == '=') {
      value = arg.substr(option.long_name.size() + 1);
    } else if (!option.short_name.empty() && arg.starts_with(option.short_name)) {
      value = arg.substr(option.short_name.size());  // -tT-60
    } else {
      continue;
    }
    reading.question.*option.value = std::string(*value);
    reading.any_option = true;
    return true;
  }
  return false;
}

Reading ReadQuestion(std::span<const std::string_view> args) {
  Reading reading;
  Question& question = reading.question;
  bool only_values = false;
  for (std::size_t i = 0; i < args.size() && !reading.refusal; ++i) {
    const std::string_view arg = args[i];
    if (only_values || LooksLikeValue(arg)) {
      question.values.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_values = true;
      continue;
    }
    const auto mode = std::find_if(std::begin(kModes), std::end(kModes),
                                   [&](const ModeSpec& m) { return m.name == arg; });
    if (mode != std::end(kModes)) {
      reading.any_option = true;
      if (question.mode_option && *question.mode_option != arg) {
        reading.refusal = *question.mode_option + " and " + std::string(arg) +
                          " ask different questions: give one of them";
        continue;
      }
      question.mode_option = std::string(arg);
      question.mode = mode->mode;
      continue;
    }
    if (!TakeValueOption(args, i, reading)) reading.refusal = UnknownArgument(arg);
  }
  return reading;
}

}  // namespace

Invocation ReadArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return FullScreen{};
  const std::string_view first = arguments.front();
  if (first == "-h" || first == "--help") return Help{};
  if (first == "--version") return Version{};
  Reading reading = ReadQuestion(arguments);
  if (!reading.any_option) return Refusal{UnknownArgument(first)};
  if (reading.refusal) return Refusal{std::move(*reading.refusal)};
  return std::move(reading.question);
}

}  // namespace quillmere
