/*
 * Sorts the arguments into an Action and turns an Action into text and an exit status; neither
 * step writes to a stream itself. ParseOptions checks the first argument for help and version,
 * then lets AsksForAnswers judge the whole list. RespondTo fills a Response for the kinds that
 * need nothing but text, and takes the wording of a refusal from UnknownArgument.
 */
#include "flow/options.h"

#include "flow/command_line.h"

namespace quillmere {

namespace {

// The exit status for an argument not understood, as shells and scripts expect
// of a usage error; 1 stays the program's own failure (no usable terminal).
constexpr int kUsageError = 2;

// Printed as it stands, with nothing filled in. The exit statuses 1 and 2 it quotes are the ones
// RunCommandLine returns, so a change there has to be repeated here.
constexpr std::string_view kUsage =
    "Usage: quillmere [--help | --version]\n"
    "       quillmere -t TAPE -s SPEED [-H READING] [--format csv] QUESTION\n"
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
    "Given a tape and a speed it answers on standard output instead, with the\n"
    "same model and numbers as the screens, one line per value: the value, a\n"
    "tab and its answer.\n"
    "\n"
    "  -t, --tape TAPE      T-60 or T-120 (also 60, 120)\n"
    "  -s, --speed SPEED    SP, EP, LP or SLP (also 2, 4, 6)\n"
    "  -H, --hour READING   your recorder's reading after one hour of tape\n"
    "                       (left out: the table value, as Enter alone gives)\n"
    "      --format csv     values separated by commas, with a header line\n"
    "\n"
    "The QUESTION is one of:\n"
    "  READING...           the whole minutes of tape before each reading\n"
    "  --at MINUTES...      for each, the first reading with that many minutes\n"
    "  --chart [--step N]   every N minutes (5) up to the tape's length, the\n"
    "                       first reading that reaches it\n"
    "  --left READING...    the whole minutes of tape left after each reading\n"
    "  --fit READING MINUTES\n"
    "                       whether a recording that long from READING fits,\n"
    "                       the reading where it ends and the minutes left\n"
    "                       (exit status 1 when it does not fit)\n"
    "With no READING or MINUTES given, they are read one per line from\n"
    "standard input. A refused value gets a line on standard error, the\n"
    "others are answered, and the exit status is 2.\n"
    "\n"
    "Examples:\n"
    "  quillmere -t T-60 -s SP 2110              2110, a tab, 60\n"
    "  quillmere -t T-120 -s LP -H 700 --at 45   the reading for minute 45\n"
    "  quillmere -t T-120 -s SP --chart --step 10\n"
    "  quillmere -t T-60 -s SP --fit 1000 30     the end of a 30-minute film\n"
    "\n"
    "The manual page, quillmere(1), describes the keys and gives examples.\n";

}  // namespace

Action ParseOptions(std::span<const std::string_view> arguments) {
  // Has to come first: front() on an empty span is undefined.
  if (arguments.empty()) return Action{Action::kFullScreen, ""};
  const std::string_view first = arguments.front();
  // Compared with the first argument alone, so in `-t T-60 --help` the help option does not count
  // here: -t makes the whole line a request for answers.
  if (first == "-h" || first == "--help") return Action{Action::kHelp, ""};
  if (first == "--version") return Action{Action::kVersion, ""};
  if (AsksForAnswers(arguments)) return Action{Action::kAnswers, ""};
  // The copy gives the Action its own text, so it stays valid whatever becomes of the characters
  // the views point to.
  return Action{Action::kRefuse, std::string(first)};
}

Response RespondTo(const Action& action) {
  switch (action.kind) {
    case Action::kFullScreen:
    // Both kinds end in the empty Response with status 0 below, which looks like success, so a
    // caller has to act on them itself.
    case Action::kAnswers: break;  // the program itself, or RunCommandLine
    case Action::kHelp: return Response{std::string(kUsage), "", 0};
    case Action::kVersion:
      return Response{"quillmere " + std::string(QUILLMERE_VERSION) + "\n", "", 0};
    case Action::kRefuse:
      return Response{"", "quillmere: " + UnknownArgument(action.argument) + "\n", kUsageError};
  }
  return Response{"", "", 0};
}

}  // namespace quillmere
