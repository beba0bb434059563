#include "answers/label_list.h"

#include <optional>

#include "answers/answers.h"
#include "answers/shown.h"

namespace quillmere {

namespace {

// Reads the list a field at a time, counting lines.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xef\xbb\xbf")) text_.remove_prefix(3);
  }
  bool AtEnd() const { return at_ == text_.size(); }
  int Line() const { return line_; }
  bool AtLineEnd() const { return AtEnd() || Peek() == '\n' || Rest().starts_with("\r\n"); }
  char Peek() const { return text_[at_]; }
  std::string_view Rest() const { return text_.substr(at_); }
  // Past the line end where the reader stands (or the end of the text).
  void EndLine() {
    if (AtEnd()) return;
    at_ += Peek() == '\r' ? 2 : 1;
    ++line_;
  }
  void Skip(std::size_t n) { at_ += n; }
  // Takes one byte, counting line ends.
  char Take() {
    const char c = text_[at_++];
    if (c == '\n') ++line_;
    return c;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

struct Field {
  std::string text;
  std::optional<std::string> refusal;
};

// Blanks around a field: spaces, and tabs where a comma separates.
bool IsBlank(char c, char separator) { return c == ' ' || (c == '\t' && separator == ','); }

bool IsSeparator(char c, char separator) {
  return separator == 0 ? c == ',' || c == '\t' : c == separator;
}

// A quoted field, from its opening quote to the blanks after the closing one.
Field QuotedField(Reader& reader, char separator) {
  Field field;
  reader.Skip(1);
  for (;;) {
    if (reader.AtEnd()) return {"", "a quoted field has no closing quote"};
    if (reader.Rest().starts_with("\"\"")) {
      field.text += '"';
      reader.Skip(2);
    } else if (reader.Peek() == '"') {
      reader.Skip(1);
      break;
    } else if (reader.Rest().starts_with("\r\n")) {
      reader.Skip(1);  // CR LF is one line end, kept as LF
    } else {
      field.text += reader.Take();
    }
  }
  while (!reader.AtLineEnd() && IsBlank(reader.Peek(), separator)) reader.Skip(1);
  if (!reader.AtLineEnd() && !IsSeparator(reader.Peek(), separator)) {
    field.refusal = "text after a closing quote (a quote inside a field is written \"\")";
  }
  return field;
}

// The field where the reader stands, up to the separator or the line end;
// a separator of 0 is either a comma or a tab.
Field ReadField(Reader& reader, char separator) {
  while (!reader.AtLineEnd() && IsBlank(reader.Peek(), separator)) reader.Skip(1);
  if (!reader.AtLineEnd() && reader.Peek() == '"') return QuotedField(reader, separator);
  Field field;
  while (!reader.AtLineEnd()) {
    const char c = reader.Peek();
    if (IsSeparator(c, separator)) break;
    if (c == '"') return {"", "a quote inside an unquoted field (quote the field, doubling it)"};
    field.text += reader.Take();
  }
  while (!field.text.empty() && IsBlank(field.text.back(), separator)) field.text.pop_back();
  return field;
}

// The length of the UTF-8 sequence at `text` (shortest forms, no
// surrogates, up to U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned low = 0x80, high = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) n = 2;
  if (lead >= 0xe0 && lead <= 0xef)
    n = 3, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
  if (lead >= 0xf0 && lead <= 0xf4)
    n = 4, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
  if (n == 0 || text.size() < n || b(1) < low || b(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xbf) return 0;
  }
  return n;
}

std::optional<std::string> TitleRefusal(std::string_view title) {
  if (title.empty()) return "the title is empty";
  for (std::size_t i = 0; i < title.size();) {
    const std::size_t n = Utf8Length(title.substr(i));
    if (n == 0) return "the title is not UTF-8";
    const auto c = static_cast<unsigned char>(title[i]);
    const bool c1 = c == 0xc2 && static_cast<unsigned char>(title[i + 1]) < 0xa0;
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f || c1) {
      return "the title holds a control character";
    }
    i += n;
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::vector<Label>, LabelRefusal> ReadLabelList(std::string_view text) {
  std::vector<Label> labels;
  Reader reader(text);
  bool first = true;
  for (; !reader.AtEnd(); reader.EndLine()) {
    while (!reader.AtLineEnd() && (reader.Peek() == ' ' || reader.Peek() == '\t')) reader.Skip(1);
    if (reader.AtLineEnd()) continue;
    const int line = reader.Line();
    auto refuse = [&](std::string message) { return LabelRefusal{line, std::move(message)}; };
    Field reading = ReadField(reader, 0);
    if (reading.refusal) return refuse(*reading.refusal);
    const char separator = reader.AtLineEnd() ? ',' : reader.Peek();
    const std::optional<Reading> value = ParseReading(reading.text);
    const bool digits =
        !reading.text.empty() && reading.text.find_first_not_of("0123456789") == std::string::npos;
    const bool header = first && !digits;
    first = false;
    if (!reader.AtLineEnd()) reader.Skip(1);
    Field title = ReadField(reader, separator);
    if (header) {
      while (!reader.AtLineEnd()) reader.Skip(1);  // whatever a header holds
      continue;
    }
    if (!value) return refuse(Shown(reading.text) + ": " + std::string(kReadingForm));
    if (title.refusal) return refuse(*title.refusal);
    if (!reader.AtLineEnd()) {
      return refuse("a third field: a title that holds the separator is quoted, \"like, this\"");
    }
    if (std::optional<std::string> refusal = TitleRefusal(title.text)) return refuse(*refusal);
    labels.push_back({.line = line, .reading = value->count, .title = std::move(title.text)});
  }
  return labels;
}

}  // namespace quillmere
