// Options: what the command line asks the program to do.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmere {

struct Action {
  enum Kind {
    kFullScreen,  // no arguments: the program itself, in the terminal
    kHelp,        // -h, --help: the usage on standard output
    kVersion,     // --version
    kAnswers,     // -t, -s, --at, --chart and the rest: RunCommandLine answers
    kRefuse,      // anything else: `argument` names the first one not understood
  };
  Kind kind = kFullScreen;
  std::string argument;
  bool operator==(const Action&) const = default;
};

// The arguments after the program's name. The first one decides, so that
// `quillmere --help anything` still helps.
Action ParseOptions(std::span<const std::string_view> arguments);

// What the program writes for an action other than kFullScreen, and its exit
// status. None of them touches the terminal.
struct Response {
  std::string out;  // for standard output
  std::string err;  // for standard error
  int exit_status = 0;
  bool operator==(const Response&) const = default;
};
Response RespondTo(const Action& action);

}  // namespace quillmere
