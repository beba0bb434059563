#include "cli/responses.h"

#include <string_view>

namespace quillmere {

namespace {

// The exit status for an argument not understood, as shells and scripts expect
// of a usage error; 1 stays the program's own failure (no usable terminal).
constexpr int kUsageError = 2;

// Short enough for a 24-row terminal, the line it was typed on included:
// every option and question, and two worked examples, of the chapters,
// which most need one, and of a tape recorded at two speeds.
constexpr std::string_view kUsage =
    "Usage: quillmere [--help | --version]    full screen without them; quillmere(1)\n"
    "       quillmere -t TAPE -s SPEED [-H READING | -k R=TIME...] QUESTION\n"
    "  -h, --help, --version  print this help, or the version, and exit\n"
    "  -t, --tape TAPE        T-60, T-120 (model built in); other T- or E- (PAL): -k\n"
    "  -s, --speed SPEED      SP, EP or LP (4 h on a T-120), SLP (6 h); or 2, 4, 6\n"
    "  -H, --hour READING     your recorder's reading after one hour of tape\n"
    "  -k, --known R=TIME     a time known at reading R, H:MM:SS[.mmm]: fitted first\n"
    "      --known-from FILE  known points, reading,time a line (- standard input)\n"
    "      --curve, --then R=SPEED  fit T-60, T-120 by a curve; after R, at SPEED\n"
    "      --format FORM      text or csv; --chapters also ffmetadata, mkv, vtt, ogm\n"
    "  -o, --output FILE      into FILE, which is replaced only once all is written\n"
    "QUESTION is one of (values left out, or -, come from standard input):\n"
    "  READING...             the minutes of tape before each reading\n"
    "  --at MINUTES...        the first reading with that many minutes before it\n"
    "  --chart [--step N]     every N (5) minutes, the first reading reaching it\n"
    "  --left READING...      the minutes of tape left after each reading\n"
    "  --fit READING MINUTES  where a recording that long ends (status 1: no room)\n"
    "  --calibrate READING=TIME...  -H or a curve; TIME H:MM:SS, M:SS or M minutes\n"
    "  --chapters FILE [--capture-start READING] [--end READING] [--join-equal]\n"
    "    --offset [-]TIME, --duration TIME  its capture's (TIME.mmm too; M: seconds)\n"
    "  --to-hour H2 READING...  the readings on a recorder whose -H is H2\n"
    "Example: quillmere -t T-120 -s SP -H 3500 --chapters labels.csv (reading,title)\n"
    "SP to 2890, then EP: quillmere -t T-120 -s SP --then 2890=EP 5000 gives 155\n";

}  // namespace

Response Respond(const Help&) { return Response{std::string(kUsage), "", 0}; }

// The version first, alone on its line, for the scripts that read it; then
// the terms, as the title screen gives them.
Response Respond(const Version&) {
  return Response{
      "quillmere " + std::string(QUILLMERE_VERSION) +
          "\n"
          "Copyright (C) 2026 the Quillmere developers.\n"
          "License MIT: free to use, copy, change and give away. There is NO WARRANTY.\n",
      "", 0};
}

Response Respond(const Refusal& refusal) {
  return Response{"", "quillmere: " + refusal.message + "\n" + std::string(kTryHelp), kUsageError};
}

}  // namespace quillmere
