// ListLines: the rules that hand-written lists share, line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// A line whose first byte is '#' is a comment, passed over wherever it
// stands (a byte order mark before it is no part of the line).
bool IsCommentLine(std::string_view line);

// What a list's first line (the first that is neither blank nor a comment)
// is, by its first field: a header only when that field holds no digit,
// so that "0:00" or "1230 Reception" is read, and refused, as a label; a
// field of control characters (NUL bytes, say) is no header either.
enum class FirstLine { kHeader, kData, kControl };
FirstLine FirstLineKind(std::string_view first_field);

// For a field that was to be a counter reading but is not one: when it is
// shaped as a time (M:SS or H:MM:SS, maybe with a fraction), the refusal
// that says so, "0:00 is a time; a label list takes counter readings",
// with `list` naming the kind of list; nullopt otherwise.
std::optional<std::string> TimeInsteadOfReading(std::string_view field, std::string_view list);

}  // namespace quillmere
