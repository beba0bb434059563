/*
 * Sorts the lines of a hand-written list by their leading bytes, and words the refusal for a clock
 * time typed where a counter reading belongs.
 */
#include "answers/list_lines.h"

#include "answers/clock_time.h"
#include "answers/shown.h"

namespace quillmere {

bool IsCommentLine(std::string_view line) { return line.starts_with('#'); }

FirstLine FirstLineKind(std::string_view first_field) {
  bool control = false;
  for (char c : first_field) {
    // A digit decides at once, even after a control byte; an empty field counts as a header.
    if (c >= '0' && c <= '9') return FirstLine::kData;
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) control = true;
  }
  return control ? FirstLine::kControl : FirstLine::kHeader;
}

std::optional<std::string> TimeInsteadOfReading(std::string_view field, std::string_view list) {
  if (field.find(':') == std::string_view::npos || !ParseTimeMs(field)) return std::nullopt;
  return Shown(field) + " is a time; " + std::string(list) + " takes counter readings";
}

}  // namespace quillmere
