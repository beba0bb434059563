// The answers on the command line: minutes for readings, readings for minutes, a chart.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// Whether `args` use any of the options below (-t, -s, -H, --at, --chart,
// --left, --fit, --step, --format): the command line asks for answers.
bool AsksForAnswers(std::span<const std::string_view> args);

// The line that refuses an argument no option takes.
std::string UnknownArgument(std::string_view arg);

// Answers the question that `args` (the arguments after the program's name)
// ask, one line per value on `out`, and says on `err` what it refused. `in`
// holds readings one per line, taken when none is given; null when standard
// input is a terminal. Returns the exit status: 0; 1 for a recording that
// does not fit; 2 when anything was refused.
int RunCommandLine(std::span<const std::string_view> args, std::istream* in, std::ostream& out,
                   std::ostream& err);

}  // namespace quillmere
