// A label list to a chapter file, as the command line's --chapters writes it:
//   chapter_file -t TAPE -s SPEED [-H READING] [--capture-start READING] [--format F] --chapters
//   FILE
// The browser test compares the page's saved file with this program's.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <variant>

#include "cli/chapters.h"
#include "console/number_text.h"

using namespace quillmere;

namespace {

// Gives back the exit status 2, so that main can refuse in one return statement. The reason goes
// to standard error, which keeps standard output for the file's bytes alone.
int Refuse(const std::string& why) {
  std::cerr << "chapter_file: " << why << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  // Takes the arguments as name and value pairs. A repeated option keeps its last value, and a
  // name left without a value makes argc even, which is refused below.
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  const std::map<std::string, int> tapes = {{"T-60", 1}, {"T-120", 2}};
  const std::map<std::string, int> speeds = {{"SP", 1}, {"EP", 2}, {"LP", 2}, {"SLP", 3}};
  // Looking up an absent option with [] adds it with an empty text, which is a key of neither
  // table, so a missing -t or -s is refused here too. The at() calls below therefore cannot throw.
  if (argc % 2 == 0 || !tapes.contains(options["-t"]) || !speeds.contains(options["-s"]) ||
      options["--chapters"].empty()) {
    return Refuse(
        "-t T-60|T-120 -s SP|EP|LP|SLP [-H N] [--capture-start N] [--format F] "
        "--chapters FILE");
  }
  ChapterSettings settings;
  settings.tape.t = tapes.at(options["-t"]);
  settings.tape.s = speeds.at(options["-s"]);
  const std::optional<Single> hour = CheckedDigitsToSingle(options["-H"]);
  if (!hour) return Refuse("-H: a whole number is expected");
  settings.tape.calibration = Calibrate(settings.tape.t, settings.tape.s, *hour);
  // Asked with contains, so that without the option the settings keep their own default.
  if (options.contains("--capture-start")) {
    const std::optional<U128> start = ParseCount(options["--capture-start"]);
    if (!start) return Refuse("--capture-start: a reading is expected");
    settings.capture_start = *start;
  }
  if (options.contains("--format")) {
    const std::optional<ChapterFormat> format = ChapterFormatNamed(options["--format"]);
    if (!format) return Refuse("--format: ffmetadata, mkv, vtt, text or csv is expected");
    settings.format = *format;
  }
  std::string list;
  if (options["--chapters"] == "-") {
    list.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    // Binary mode hands the list over byte for byte, line ends included.
    std::ifstream file(options["--chapters"], std::ios::binary);
    if (!file) return Refuse(options["--chapters"] + ": cannot be read");
    list.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::variant<ChapterFile, LabelRefusal> made = MakeChapterFile(list, settings);
  if (const LabelRefusal* refusal = std::get_if<LabelRefusal>(&made)) {
    return Refuse("line " + std::to_string(refusal->line) + ": " + refusal->message);
  }
  std::cout << std::get<ChapterFile>(made).bytes;
  return 0;
}
