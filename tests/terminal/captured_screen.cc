// CapturedScreen: a capture read back byte by byte, each sequence whole or not at all.
#include "tests/terminal/captured_screen.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace quillmere::test {
namespace {

constexpr int kAbsent = -1;          // a parameter or part left empty
constexpr int kLargest = 1'000'000;  // numbers stop growing here, far past any code

// One SGR parameter as its parts, split at ':' (most have only one).
using Parameter = std::vector<int>;

std::vector<Parameter> SplitParameters(std::string_view text) {
  std::vector<Parameter> parameters(1, Parameter(1, kAbsent));
  for (char c : text) {
    if (c == ';') {
      parameters.emplace_back(1, kAbsent);
    } else if (c == ':') {
      parameters.back().push_back(kAbsent);
    } else {
      int& n = parameters.back().back();
      n = std::min((n == kAbsent ? 0 : n) * 10 + (c - '0'), kLargest);
    }
  }
  return parameters;
}

int ZeroIfAbsent(int n) { return n == kAbsent ? 0 : n; }

// The colour that 38, 48 or 58 at parameters[k] sets: from its own parts
// (38:5:n, 38:2:r:g:b, 38:2:space:r:g:b) or from the parameters after it
// (38;5;n, 38;2;r;g;b), which k is moved past. nullopt for a colour cut short.
std::optional<CapturedColour> ExtendedColour(const std::vector<Parameter>& parameters,
                                             std::size_t& k) {
  std::vector<int> parts;
  if (parameters[k].size() > 1) {
    parts.assign(parameters[k].begin() + 1, parameters[k].end());
    if (parts[0] == 2 && parts.size() >= 5) parts.erase(parts.begin() + 1);  // the colour space
  } else {
    const int kind = k + 1 < parameters.size() ? parameters[k + 1][0] : kAbsent;
    const std::size_t wanted = kind == 5 ? 2 : kind == 2 ? 4 : 1;
    for (std::size_t j = 1; j <= wanted && k + j < parameters.size(); ++j) {
      parts.push_back(parameters[k + j][0]);
    }
    k += parts.size();
  }
  if (parts.size() >= 2 && parts[0] == 5) {
    return CapturedColour{CapturedColour::kIndexed, ZeroIfAbsent(parts[1])};
  }
  if (parts.size() >= 4 && parts[0] == 2) {
    const int rgb =
        ZeroIfAbsent(parts[1]) << 16 | ZeroIfAbsent(parts[2]) << 8 | ZeroIfAbsent(parts[3]);
    return CapturedColour{CapturedColour::kDirect, rgb};
  }
  return std::nullopt;
}

void Set(CapturedCell& pen, int bit, bool on) {
  if (on) {
    pen.attributes |= 1u << bit;
  } else {
    pen.attributes &= ~(1u << bit);
  }
}

// One SGR code but the extended colours; `part` is its first part after ':'.
void ApplyCode(int code, int part, CapturedCell& pen) {
  if (code == 0) {
    pen = CapturedCell{};
  } else if ((code >= 30 && code <= 37) || code == 39 || (code >= 90 && code <= 97)) {
    pen.foreground = SgrColour(code);
  } else if ((code >= 40 && code <= 47) || code == 49 || (code >= 100 && code <= 107)) {
    pen.background = SgrColour(code);
  } else if (code == 59) {
    pen.underline = {};
  } else if (code == 4) {
    Set(pen, 4, part != 0);  // 4:0 is no underline, 4:1 to 4:5 its styles
  } else if (code >= 1 && code <= 9) {
    Set(pen, code, true);
  } else if (code == 21) {
    Set(pen, 4, true);  // double underline
  } else if (code == 22) {
    Set(pen, 1, false);
    Set(pen, 2, false);
  } else if (code == 25) {
    Set(pen, 5, false);
    Set(pen, 6, false);
  } else if (code >= 23 && code <= 29) {
    Set(pen, code - 20, false);
  } else if (code == 53 || code == 55) {
    Set(pen, 10, code == 53);  // overline
  } else {
    pen.attributes |= kUnknownBit;
  }
}

void ApplySgr(std::string_view text, CapturedCell& pen) {
  const std::vector<Parameter> parameters = SplitParameters(text);
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    const int code = ZeroIfAbsent(parameters[k][0]);
    if (code == 38 || code == 48 || code == 58) {
      CapturedColour& target = code == 38   ? pen.foreground
                               : code == 48 ? pen.background
                                            : pen.underline;
      if (const std::optional<CapturedColour> colour = ExtendedColour(parameters, k)) {
        target = *colour;
      }
    } else {
      ApplyCode(code, parameters[k].size() > 1 ? parameters[k][1] : kAbsent, pen);
    }
  }
}

// An escape sequence: where it ends, and its parameters if it is an SGR.
struct Sequence {
  std::size_t end = 0;
  std::optional<std::string_view> sgr;
};

// The sequence whose ESC stands at `at`; nullopt if the text stops inside it.
std::optional<Sequence> ReadSequence(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return std::nullopt;
  if (text[at + 1] == '[') {  // CSI: parameter and intermediate bytes, then a final byte
    std::size_t j = at + 2;
    while (j < text.size() && text[j] >= 0x20 && text[j] <= 0x3f) ++j;
    if (j >= text.size()) return std::nullopt;
    if (text[j] < 0x40 || text[j] > 0x7e) return Sequence{j, std::nullopt};  // broken off
    const std::string_view parameters = text.substr(at + 2, j - at - 2);
    Sequence sequence{j + 1, std::nullopt};
    if (text[j] == 'm' && parameters.find_first_not_of("0123456789;:") == std::string_view::npos) {
      sequence.sgr = parameters;
    }
    return sequence;
  }
  if (text[at + 1] == ']') {  // OSC (a link, say), to BEL or ESC backslash
    for (std::size_t j = at + 2; j < text.size(); ++j) {
      if (text[j] == '\a') return Sequence{j + 1, std::nullopt};
      if (text[j] == '\x1b' && j + 1 < text.size() && text[j + 1] == '\\') {
        return Sequence{j + 2, std::nullopt};
      }
    }
    return std::nullopt;
  }
  return Sequence{at + 2, std::nullopt};
}

}  // namespace

CapturedColour SgrColour(int code) {
  const int base = code % 10 == 9 ? -1 : code >= 90 ? 8 + code % 10 : code % 10;
  if (base < 0) return {};
  return {CapturedColour::kBasic, base};
}

std::vector<CapturedRow> ReadCapture(std::string_view capture) {
  std::vector<CapturedRow> rows;
  CapturedCell pen;
  bool in_row = false;
  for (std::size_t i = 0; i < capture.size();) {
    if (capture[i] == '\n') {
      if (!in_row) rows.emplace_back();
      in_row = false;
      ++i;
      continue;
    }
    if (!in_row) rows.emplace_back();
    in_row = true;
    if (capture[i] != '\x1b') {
      pen.character = capture[i++];
      rows.back().push_back(pen);
      continue;
    }
    const std::optional<Sequence> sequence = ReadSequence(capture, i);
    if (!sequence) break;
    if (sequence->sgr) ApplySgr(*sequence->sgr, pen);
    i = sequence->end;
  }
  return rows;
}

std::string RowText(const CapturedRow& row) {
  std::string text;
  for (const CapturedCell& cell : row) text += cell.character;
  return text;
}

void PrintTo(const CapturedColour& colour, std::ostream* out) {
  constexpr const char* kKinds[] = {"default", "basic", "indexed", "direct"};
  *out << kKinds[colour.kind];
  if (colour.kind != CapturedColour::kDefault) *out << " " << colour.value;
}

void PrintTo(const CapturedCell& cell, std::ostream* out) {
  *out << "'" << cell.character << "' in ";
  PrintTo(cell.foreground, out);
  *out << " on ";
  PrintTo(cell.background, out);
  *out << ", attributes " << cell.attributes;
}

}  // namespace quillmere::test
