#include "cli/responses.h"

#include <string_view>

namespace quillmere {

namespace {

// The exit status for an argument not understood, as shells and scripts expect
// of a usage error; 1 stays the program's own failure (no usable terminal).
constexpr int kUsageError = 2;

// Every option and question, and two worked examples: the chapters, which
// most need one, and a tape recorded at two speeds. A few lines past a
// 24-row terminal: the options come first, and a pager shows the rest.
constexpr std::string_view kUsage =
    "Usage: quillmere [--help | --version]\n"
    "       quillmere -t TAPE -s SPEED [-H READING | -k READING=TIME...] QUESTION\n"
    "Turns a video recorder's tape counter readings into minutes of tape: full\n"
    "screen without arguments, else answers on standard output, one a line.\n"
    "  -h, --help, --version  print this help, or the version, and exit\n"
    "  -t, --tape TAPE        T-60 or T-120 (also 60, 120), the model built in;\n"
    "                         any other T-n, or E-n (PAL), n its minutes at SP\n"
    "                         from 10 to 600, is a curve fitted to -k points\n"
    "  -s, --speed SPEED      SP, EP, LP or SLP (also 2, 4, 6). EP is LP here, the\n"
    "                         4-hour speed of a T-120: a 6-hour T-120 is SLP\n"
    "  -H, --hour READING     your recorder's reading after one hour of tape\n"
    "  -k, --known R=TIME     a time you know at reading R (M, M:SS, H:MM:SS[.mmm]),\n"
    "                         fitted before the question is answered\n"
    "      --known-from FILE  known points, reading,time a line (- standard input)\n"
    "      --curve            on T-60 or T-120, fit the points by a curve, not -H\n"
    "      --then R=SPEED     after reading R the tape was recorded at SPEED\n"
    "      --format FORM      text or csv; for --chapters also ffmetadata, mkv, vtt\n"
    "QUESTION is one of:\n"
    "  READING...             the minutes of tape before each reading\n"
    "  --at MINUTES...        the first reading with that many minutes before it\n"
    "  --chart [--step N]     every N (5) minutes, the first reading reaching it\n"
    "  --left READING...      the minutes of tape left after each reading\n"
    "  --fit READING MINUTES  where a recording that long ends (status 1: no room)\n"
    "  --calibrate READING=H:MM:SS...  the fit of times you know, -H or a curve\n"
    "  --chapters FILE [--capture-start READING] [--end READING]  a chapter file\n"
    "  --to-hour H2 READING...  the readings on a recorder whose -H is H2\n"
    "Readings and --at's minutes left out, or -, are read from standard input.\n"
    "Example: printf '0,News\\n1000,\"Film, part 1\"\\n' > labels.csv  (reading,title)\n"
    "  quillmere -t T-120 -s SP -H 3500 --chapters labels.csv > chapters.txt\n"
    "  ffmpeg -i capture.mkv -i chapters.txt -map_chapters 1 -c copy out.mkv\n"
    "At SP up to reading 2890, then at EP:\n"
    "  quillmere -t T-120 -s SP --then 2890=EP 5000     (5000: 155 minutes)\n"
    "quillmere(1) describes the keys, the answers and the exit statuses.\n";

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
