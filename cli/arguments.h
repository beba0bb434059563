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
  enum class Mode { kMinutes, kAt, kChart, kLeft, kFit, kCalibrate, kChapters, kToHour };
  std::optional<std::string> tape, speed, hour, step, format, capture_start, end, offset, duration;
  bool join_equal = false;                 // --join-equal
  std::optional<std::string> output;       // -o FILE; standard output without it
  std::optional<std::string> known_from;   // --known-from FILE; "-" for standard input
  std::vector<std::string> known;          // -k READING=TIME, each as given
  std::vector<std::string> then;           // --then READING=SPEED, each as given
  bool curve = false;                      // --curve
  std::optional<std::string> mode_option;  // the question's option, e.g. "--at"
  Mode mode = Mode::kMinutes;
  std::vector<std::string> values;  // "-" stands for standard input
  bool operator==(const Question&) const = default;
};

using Invocation = std::variant<FullScreen, Help, Version, Refusal, Question>;

// The arguments after the program's name, read in order as GNU tools read
// them: long options by any unambiguous abbreviation, "--name=value",
// "-tVALUE", and "--" before values only. -h or --help anywhere among the
// options helps (the first of it and --version decides); otherwise the first
// argument that cannot stand where it does refuses the whole line, by name.
// No arguments, or "--" alone, is the full-screen program.
Invocation ReadArguments(std::span<const std::string_view> arguments);

}  // namespace quillmere
