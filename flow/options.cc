#include "flow/options.h"

namespace quillmere {

namespace {

// The exit status for an argument not understood, as shells and scripts expect
// of a usage error; 1 stays the program's own failure (no usable terminal).
constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    "Usage: quillmere [--help | --version]\n"
    "\n"
    "Turns the tape counter reading of a video recorder into the whole minutes\n"
    "of tape before it. Started without arguments it runs full screen in the\n"
    "terminal (80 x 24, or 40 x 24): type the cassette (T-60 or T-120), the\n"
    "speed (2 for SP, 4 for EP or LP, 6 for SLP) and, if you like, the reading\n"
    "your recorder shows after one hour of tape; then any counter reading.\n"
    "A reading of 0 ends it.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "The manual page, quillmere(1), describes the keys and gives examples.\n";

}  // namespace

Action ParseOptions(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return Action{Action::kFullScreen, ""};
  const std::string_view first = arguments.front();
  if (first == "-h" || first == "--help") return Action{Action::kHelp, ""};
  if (first == "--version") return Action{Action::kVersion, ""};
  return Action{Action::kRefuse, std::string(first)};
}

Response RespondTo(const Action& action) {
  switch (action.kind) {
    case Action::kFullScreen: break;
    case Action::kHelp: return Response{std::string(kUsage), "", 0};
    case Action::kVersion:
      return Response{"quillmere " + std::string(QUILLMERE_VERSION) + "\n", "", 0};
    case Action::kRefuse:
      return Response{"",
                      "quillmere: unknown argument '" + action.argument +
                          "' (quillmere --help lists the options)\n",
                      kUsageError};
  }
  return Response{"", "", 0};
}

}  // namespace quillmere
