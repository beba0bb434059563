// The headless host's screens for scripted keys: what the page must show.
//
//   expected_screens WIDTH STEP...
//
// Each STEP is keys separated by blanks, named as the browser test presses
// them: a character ("6", "a"), Space, Enter, Backspace, ArrowUp, F1 or
// Control+Backslash (the break key). Step n's keys (n from 0) are pressed
// n seconds after the start, 1 ms apart. For every step the program runs
// afresh on the keys up to the step's end, until it waits for more; it
// prints one JSON object:
//   {"width": W, "screens": [SCREEN...], "tones": [TONE...]}
//   SCREEN: {"rows": [25 texts], "attributes": [25 texts of two hex digits a
//            cell], "border": n, "cursor": [row, column] or null, "ended": bool}
//   TONE:   {"frequency": n, "divisor": n, "start": ms, "length": ms,
//            "sounded": ms}, for the whole script.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flow/program.h"
#include "host/headless/headless_host.h"

namespace quillmere {
namespace {

using std::chrono::milliseconds;

struct Key {
  bool is_break = false;
  KeyResult result;
  milliseconds at{0};
};

KeyResult Ext(int scan) { return {'\0', static_cast<char>(scan)}; }

Key Named(std::string_view name) {
  if (name.size() == 1) return {false, std::string(name)};
  if (name == "Space") return {false, " "};
  if (name == "Enter") return {false, "\r"};
  if (name == "Backspace") return {false, "\b"};
  if (name == "ArrowUp") return {false, Ext(72)};
  if (name == "F1") return {false, Ext(59)};
  if (name == "Control+Backslash") return {true, {}};
  std::fprintf(stderr, "expected_screens: no key named %.*s\n", static_cast<int>(name.size()),
               name.data());
  std::exit(2);
}

std::vector<Key> Keys(std::string_view step, int n) {
  std::vector<Key> keys;
  std::istringstream words{std::string(step)};
  for (std::string word; words >> word;) {
    keys.push_back(Named(word));
    keys.back().at = milliseconds(n * 1000 + static_cast<int>(keys.size()));
  }
  return keys;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

double Ms(std::chrono::nanoseconds t) { return static_cast<double>(t.count()) / 1e6; }

struct Run {
  std::string screen;
  std::string tones;
};

Run RunOn(int width, const std::vector<Key>& keys) {
  HeadlessHost host(width);
  for (const Key& key : keys) {
    if (key.is_break) {
      host.PressBreak(key.at);
    } else {
      host.TypeKey(key.result, key.at);
    }
  }
  const ProgramEnd end = RunProgram(host);

  static constexpr char kHex[] = "0123456789abcdef";
  std::string rows, attributes;
  for (int row = 1; row <= kRows; ++row) {
    std::string hex;
    for (int column = 1; column <= width; ++column) {
      const std::uint8_t byte = host.At(row, column).attribute.byte;
      hex += kHex[byte >> 4];
      hex += kHex[byte & 15];
    }
    if (row > 1) {
      rows += ',';
      attributes += ',';
    }
    rows += Quoted(host.Row(row));
    attributes += Quoted(hex);
  }
  const ScreenPosition mark = host.CursorMark();
  char cursor[32] = "null";
  if (host.CursorMarkVisible())
    std::snprintf(cursor, sizeof cursor, "[%d,%d]", mark.row, mark.column);
  std::string screen = "{\"rows\":[";
  screen += rows;
  screen += "],\"attributes\":[";
  screen += attributes;
  screen += "],\"border\":";
  screen += std::to_string(host.Border());
  screen += ",\"cursor\":";
  screen += cursor;
  screen += ",\"ended\":";
  screen += end.kind == ProgramEnd::kHangup ? "false}" : "true}";
  std::string tones;
  for (const HeadlessHost::ToneRecord& tone : host.Tones()) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s{\"frequency\":%d,\"divisor\":%d,\"start\":%.6f,\"length\":%.6f,"
                  "\"sounded\":%.6f}",
                  tones.empty() ? "" : ",", tone.sound.frequency, tone.sound.divisor,
                  Ms(tone.start), Ms(tone.sound.length), Ms(tone.end - tone.start));
    tones += text;
  }
  return {screen, tones};
}

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
  using namespace quillmere;
  if (argc < 2 || (std::string_view(argv[1]) != "80" && std::string_view(argv[1]) != "40")) {
    std::fprintf(stderr, "usage: expected_screens 80|40 STEP...\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  std::vector<Key> keys;
  std::string screens, tones;
  for (int i = 2; i < argc; ++i) {
    for (const Key& key : Keys(argv[i], i - 2)) keys.push_back(key);
    const Run run = RunOn(width, keys);
    if (i > 2) screens += ',';
    screens += run.screen;
    tones = run.tones;
  }
  if (argc == 2) tones = RunOn(width, keys).tones;
  std::printf("{\"width\":%d,\"screens\":[%s],\"tones\":[%s]}\n", width, screens.c_str(),
              tones.c_str());
  return 0;
}
