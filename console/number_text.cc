// Placeholder until the full number text lands: whole numbers only.
#include "console/number_text.h"

#include <cmath>

namespace quillmere {

std::string SingleToText(Single x) {
  const long long n = std::llround(x.ToFloat());
  std::string text(1, n < 0 ? '-' : ' ');
  text += std::to_string(n < 0 ? -n : n);
  return text;
}

std::string NumberPrintItem(Single x) {
  std::string item = SingleToText(x);
  item += ' ';
  return item;
}

std::optional<Single> CheckedDigitsToSingle(std::string_view text) {
  float v = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') v = v * 10 + static_cast<float>(c - '0');
  }
  return Single::FromFloat(v);
}

Single DigitsToSingle(std::string_view text) {
  if (auto v = CheckedDigitsToSingle(text)) return *v;
  Fail(kOverflow);
}

}  // namespace quillmere
