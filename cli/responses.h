// Responses: what the program writes for help, its version and a refusal.
#pragma once

#include <string>

#include "cli/arguments.h"

namespace quillmere {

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
