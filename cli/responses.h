// Responses: what the program writes for help, its version and a refusal.
#pragma once

#include <string>
#include <string_view>

#include "cli/arguments.h"

namespace quillmere {

// The line after every refusal of the arguments.
inline constexpr std::string_view kTryHelp = "Try 'quillmere --help' for more information.\n";

// None of them touches the terminal.
struct Response {
  std::string out;  // for standard output
  std::string err;  // for standard error
  int exit_status = 0;
  bool operator==(const Response&) const = default;
};
Response Respond(const Help&);
Response Respond(const Version&);
Response Respond(const Refusal& refusal);

}  // namespace quillmere
