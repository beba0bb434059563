// SizeNotice: a few wordings, each wrapped greedily at blanks.
#include "host/terminal/size_notice.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quillmere {
namespace {

using Words = std::vector<std::string>;

// `words` in lines of at most `columns`, a blank between two words on a
// line; none when a word is longer than a line.
std::optional<std::vector<std::string>> Wrap(const Words& words, int columns) {
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    if (static_cast<int>(word.size()) > columns) return std::nullopt;
    if (!lines.empty() && static_cast<int>(lines.back().size() + 1 + word.size()) <= columns) {
      lines.back() += ' ' + word;
    } else {
      lines.push_back(word);
    }
  }
  return lines;
}

}  // namespace

std::vector<std::string> SizeNotice(int width, int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  const std::string size = std::to_string(width) + " x 24";
  const Words wordings[] = {
      {"Terminal", "too", "small:", "needs", size},
      {"Too", "small:", "needs", size},
      {"Needs", size},
      {size},
  };
  for (const Words& words : wordings) {
    const std::optional<std::vector<std::string>> lines = Wrap(words, columns);
    if (lines && static_cast<int>(lines->size()) <= rows) return *lines;
  }
  // Fewer than 7 columns: the size's own parts, each cut to the width.
  Words parts = {std::to_string(width), "x", "24"};
  for (std::string& part : parts) part.resize(std::min<std::size_t>(part.size(), columns));
  std::vector<std::string> lines = *Wrap(parts, columns);
  lines.resize(std::min<std::size_t>(lines.size(), rows));
  return lines;
}

}  // namespace quillmere
