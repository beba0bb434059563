// LabelList: a tape's labels, one programme a line: a reading and a title.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/u128.h"

namespace quillmere {

struct Label {
  int line = 0;  // where the label starts in the list, from 1
  U128 reading = 0;
  std::string title;  // UTF-8; may hold tabs and line ends (LF), nothing else below 0x20
  bool operator==(const Label&) const = default;
};

struct LabelRefusal {
  int line = 0;
  std::string message;  // without the line
  bool operator==(const LabelRefusal&) const = default;
};

// Each line is a reading (whole, at most 39 digits, one the screens take)
// and a title, separated by the first comma or tab; a field holding that
// separator, a quote or a line end is quoted as RFC 4180 says ("" for a
// quote), and a quoted CR LF is one line end. Blanks around an unquoted
// field go. Blank lines are passed over, and a first line whose reading is
// not all digits (a header); a UTF-8 byte order mark at the start too. Refused:
// a third field, an empty title, a title that is not UTF-8 or holds another
// control character, and a reading that is not one.
std::variant<std::vector<Label>, LabelRefusal> ReadLabelList(std::string_view text);

}  // namespace quillmere
