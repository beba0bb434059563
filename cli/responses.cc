#include "cli/responses.h"

#include <string_view>

namespace quillmere {

namespace {

// The exit status for an argument not understood, as shells and scripts expect
// of a usage error; 1 stays the program's own failure (no usable terminal).
constexpr int kUsageError = 2;

// Short enough for a 24-row terminal, the line it was typed on included.
constexpr std::string_view kUsage =
    "Usage: quillmere [--help | --version]\n"
    "       quillmere -t TAPE -s SPEED [-H READING] [--format FORM] QUESTION\n"
    "Turns a video recorder's tape counter reading into the whole minutes of\n"
    "tape before it. Without arguments it runs full screen in the terminal;\n"
    "given a tape and a speed it answers on standard output with the same\n"
    "model, one line per value: the value, a tab and its answer.\n"
    "\n"
    "  -h, --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "  -t, --tape TAPE        T-60 or T-120 (also 60, 120)\n"
    "  -s, --speed SPEED      SP, EP, LP or SLP (also 2, 4, 6)\n"
    "  -H, --hour READING     your recorder's reading after one hour of tape\n"
    "      --format FORM      text (a tab between fields, the default) or csv\n"
    "QUESTION is one of:\n"
    "  READING...             the minutes of tape before each reading\n"
    "  --at MINUTES...        the first reading with that many minutes before it\n"
    "  --chart [--step N]     every N (5) minutes, the first reading reaching it\n"
    "  --left READING...      the minutes of tape left after each reading\n"
    "  --fit READING MINUTES  where a recording that long ends (status 1: no room)\n"
    "Readings and --at's minutes left out, or -, are read from standard input.\n"
    "Examples: quillmere -t T-60 -s SP 2110            2110, a tab, 60\n"
    "          quillmere -t T-120 -s LP -H 700 --chart --step 10\n"
    "quillmere(1) describes the keys, the answers and the exit statuses.\n";

}  // namespace

Response Respond(const Help&) { return Response{std::string(kUsage), "", 0}; }

Response Respond(const Version&) {
  return Response{"quillmere " + std::string(QUILLMERE_VERSION) + "\n", "", 0};
}

Response Respond(const Refusal& refusal) {
  return Response{
      "", "quillmere: " + refusal.message + "\nTry 'quillmere --help' for more information.\n",
      kUsageError};
}

}  // namespace quillmere
