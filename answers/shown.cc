// Shown: each byte as it is, or escaped, up to a length.
#include "answers/shown.h"

namespace quillmere {

std::string Shown(std::string_view value) {
  if (value.empty()) return "\"\"";
  constexpr std::size_t kMostShown = 45;
  std::string shown;
  for (std::size_t i = 0; i < value.size() && i < kMostShown; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte >= 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  if (value.size() > kMostShown) shown += "...";
  return shown;
}

}  // namespace quillmere
