// Helpers several tests share: the text palette as a terminal's colours, bytes as hex, and
// the real program run in a child.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::test {

// The text palette as the SGR numbers a terminal takes, written out once by
// hand: black, blue, green, cyan, red, magenta, brown, white, then the
// bright eight in the same order.
inline constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                           90, 94, 92, 96, 91, 95, 93, 97};
inline constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// Each byte as two lower-case hex digits, with a blank between bytes: "1b 5b 41".
inline std::string Hex(std::string_view bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : " %02x", b);
    text += hex;
  }
  return text;
}

// In a forked child: becomes the program at `program` with `args` (status
// 127 if it cannot).
[[noreturn]] inline void ExecProgram(const char* program, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(program)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace quillmere::test
