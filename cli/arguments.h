// Invocation: what the arguments ask the program to do, read once.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere {

// No arguments: the program itself, in the terminal.
struct FullScreen {
  bool operator==(const FullScreen&) const = default;
};
// -h, --help: the usage on standard output.
struct Help {
  bool operator==(const Help&) const = default;
};
// --version.
struct Version {
  bool operator==(const Version&) const = default;
};
// Arguments that ask nothing the program can do: one line on standard error.
struct Refusal {
  std::string message;  // without the program's name in front
  bool operator==(const Refusal&) const = default;
};

// -t, -s, --at, --chart and the rest: a question for the answers, its
// settings and values as the user typed them, checked only once answered.
struct Question {
  enum class Mode { kMinutes, kAt, kChart, kLeft, kFit };
  std::optional<std::string> tape, speed, hour, step, format;
  std::optional<std::string> mode_option;  // as the user spelled it
  Mode mode = Mode::kMinutes;
  std::vector<std::string> values;
  bool operator==(const Question&) const = default;
};

using Invocation = std::variant<FullScreen, Help, Version, Refusal, Question>;

// The arguments after the program's name. The first one decides help and
// the version, so that `quillmere --help anything` still helps; any of the
// question's options, wherever it stands, makes a question, whose first
// argument not understood refuses it by name. Other arguments are refused
// by the first of them.
Invocation ReadArguments(std::span<const std::string_view> arguments);

}  // namespace quillmere
