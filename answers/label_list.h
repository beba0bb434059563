// LabelList: a tape's labels, one programme a line: a reading and a title.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
// field go. Blank lines are passed over, and comments (a line whose first
// byte is '#'; a title may still begin with one when quoted), and a first
// line whose first field holds no digit (a header, as FirstLineKind says);
// a UTF-8 byte order mark at the start too. Refused: a first line whose
// first field holds control characters, a third field, an empty title, a
// title that is not UTF-8 or holds another control character, and a
// reading that is not one (a time named as one).
// A list of more than this many labels is refused at the next one's line,
// and a label (its line, or the lines its quoted title spans) of more than
// kMostLabelBytes at its first line, once that much of it is read: so a
// list, even an endless one, is read in bounded memory.
inline constexpr std::size_t kMostLabels = 1'000'000;
inline constexpr std::size_t kMostLabelBytes = 64 * 1024;

// Fills its span with the list's next bytes: how many; 0 at its end.
using LabelSource = std::function<std::size_t(std::span<char>)>;

// The labels of a list one at a time, as ReadLabelList reads them; a line
// end is LF, CR LF or CR alone.
class LabelReader {
 public:
  explicit LabelReader(LabelSource source);
  ~LabelReader();
  LabelReader(const LabelReader&) = delete;
  LabelReader& operator=(const LabelReader&) = delete;

  // The next label, none at the list's end, or the refusal of its first fault.
  std::variant<std::optional<Label>, LabelRefusal> Next();

  class Window;  // the list's bytes as the parser reads them

 private:
  LabelSource source_;
  std::unique_ptr<Window> reader_;
  bool first_ = true;  // a first line that is no label is a header
  std::size_t labels_ = 0;
};

LabelSource TextLabelSource(std::string_view text);  // the list in memory

std::variant<std::vector<Label>, LabelRefusal> ReadLabelList(std::string_view text);

}  // namespace quillmere
