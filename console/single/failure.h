// Failure: an operation that cannot be carried out, with its error code and place.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

// The numbered errors the program can end with.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kDivisionByZero = 11;
inline constexpr int kOutOfStringSpace = 14;

// A place in the source: what std::source_location gives, in a form that
// every compiler we build with (clang for the fuzz targets among them) has.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;

  // As a default argument, this names the place of the call that uses it.
  static constexpr SourcePlace Current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// Where a failing request stands in the program: a code area (the source file)
// and a position within it (the line), shown as "AAAA:PPPP" in a fatal error.
struct CodePlace {
  std::uint16_t area = 0;
  std::uint16_t offset = 0;

  static constexpr CodePlace Of(SourcePlace where) {
    // FNV-1a of the file's own name, folded to 16 bits: stable from build to build.
    std::string_view file = where.file;
    if (auto slash = file.rfind('/'); slash != std::string_view::npos) {
      file.remove_prefix(slash + 1);
    }
    std::uint32_t hash = 2166136261u;
    for (char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
            static_cast<std::uint16_t>(where.line)};
  }
  bool operator==(const CodePlace&) const = default;
};

// Thrown by code that knows no screen (the arithmetic, the number text, the
// string store); the program's entry turns it into FatalError.
struct Failure {
  int code = 0;
  CodePlace place;
  bool operator==(const Failure&) const = default;
};

[[noreturn]] inline void Fail(int code, SourcePlace where = SourcePlace::Current()) {
  throw Failure{code, CodePlace::Of(where)};
}

}  // namespace quillmere
