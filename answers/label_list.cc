#include "answers/label_list.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "answers/answers.h"
#include "answers/list_lines.h"
#include "answers/shown.h"

namespace quillmere {

// Reads the list a field at a time, counting lines, from a window of the
// input that is filled as the parser moves on: it looks at most two bytes
// ahead. A label (a line, or all the lines its quoted title spans) longer
// than kMostLabelBytes makes it stop there, as at the end of the input.
class LabelReader::Window {
 public:
  explicit Window(LabelSource& source) : source_(source) {}

  bool AtEnd() {
    Want(1);
    return too_long_ || at_ == window_.size();
  }
  int Line() const { return line_; }
  bool TooLong() const { return too_long_; }
  bool AtLineEnd() { return AtEnd() || Peek() == '\n' || Peek() == '\r'; }
  char Peek() { return Want(1) ? window_[at_] : '\0'; }
  bool StartsWith(std::string_view two) {
    return Want(two.size()) && std::string_view(window_).substr(at_, two.size()) == two;
  }
  // Past the line end where the reader stands (or the end of the text):
  // LF, CR LF or a CR alone. The next label's bytes are counted from here.
  void EndLine() {
    if (AtEnd()) return;
    at_ += StartsWith("\r\n") ? 2 : 1;
    ++line_;
    label_bytes_ = 0;
  }
  // A line end inside a quoted field, whichever form it has.
  void TakeLineEnd() {
    const bool cr_lf = StartsWith("\r\n");
    Skip(cr_lf ? 2 : 1);
    ++line_;
  }
  void Skip(std::size_t n) {
    at_ += n;
    label_bytes_ += n;
    if (label_bytes_ > kMostLabelBytes) too_long_ = true;
  }
  char Take() {
    const char c = Peek();
    Skip(1);
    return c;
  }
  // Where a label starts, its bytes are counted afresh.
  void StartLabel() { label_bytes_ = 0; }

 private:
  // Whether `n` bytes lie ahead in the window, reading more if not.
  bool Want(std::size_t n) {
    while (window_.size() - at_ < n && !ended_) {
      if (at_ > 0) {
        window_.erase(0, at_);
        at_ = 0;
      }
      const std::size_t had = window_.size();
      window_.resize(had + kPiece);
      const std::size_t got = source_(std::span<char>(window_.data() + had, kPiece));
      window_.resize(had + got);
      ended_ = got == 0;
      if (first_) {
        first_ = false;
        Want(3);
        if (std::string_view(window_).starts_with("\xef\xbb\xbf")) at_ = 3;
      }
    }
    return window_.size() - at_ >= n;
  }

  static constexpr std::size_t kPiece = 1 << 16;
  LabelSource& source_;
  std::string window_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::size_t label_bytes_ = 0;
  bool ended_ = false;
  bool first_ = true;
  bool too_long_ = false;
};

namespace {

using Reader = LabelReader::Window;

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
    if (reader.StartsWith("\"\"")) {
      field.text += '"';
      reader.Skip(2);
    } else if (reader.Peek() == '"') {
      reader.Skip(1);
      break;
    } else if (reader.Peek() == '\n' || reader.Peek() == '\r') {
      reader.TakeLineEnd();  // each form of line end, kept as LF
      field.text += '\n';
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

// Why a first field is no reading, in the words that help most: a time,
// or a reading and a title with only a blank between them.
std::string NotAReading(std::string_view field) {
  if (std::optional<std::string> time = TimeInsteadOfReading(field, "a label list")) return *time;
  const std::size_t digits = field.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string_view::npos && field[digits] == ' ') {
    return Shown(field) + ": a reading and its title are apart by a comma or a tab";
  }
  return Shown(field) + ": " + std::string(kReadingForm);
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

LabelReader::LabelReader(LabelSource source)
    : source_(std::move(source)), reader_(std::make_unique<Window>(source_)) {}

LabelReader::~LabelReader() = default;

std::variant<std::optional<Label>, LabelRefusal> LabelReader::Next() {
  Reader& reader = *reader_;
  for (; !reader.AtEnd(); reader.EndLine()) {
    reader.StartLabel();
    if (reader.Peek() == '#') {  // a comment, however long its line
      while (!reader.AtLineEnd()) reader.Skip(1);
      if (reader.TooLong()) break;
      continue;
    }
    while (!reader.AtLineEnd() && (reader.Peek() == ' ' || reader.Peek() == '\t')) reader.Skip(1);
    if (reader.AtLineEnd()) continue;
    const int line = reader.Line();
    auto refuse = [&](std::string message) {
      if (reader.TooLong())
        message = "longer than 64 KiB (65,536 bytes): a list holds shorter labels";
      return LabelRefusal{line, std::move(message)};
    };
    Field reading = ReadField(reader, 0);
    if (reading.refusal) return refuse(*reading.refusal);
    const char separator = reader.AtLineEnd() ? ',' : reader.Peek();
    const std::optional<Reading> value = ParseReading(reading.text);
    const FirstLine kind = first_ ? FirstLineKind(reading.text) : FirstLine::kData;
    const bool header = kind == FirstLine::kHeader;
    first_ = false;
    if (kind == FirstLine::kControl && !reader.TooLong()) {
      return refuse("the first line holds control characters: a label list is text");
    }
    if (!reader.AtLineEnd()) reader.Skip(1);
    Field title = ReadField(reader, separator);
    if (header) {
      while (!reader.AtLineEnd()) reader.Skip(1);  // whatever a header holds
      if (reader.TooLong()) return refuse("");
      continue;
    }
    if (reader.TooLong()) return refuse("");
    if (!value) return refuse(NotAReading(reading.text));
    if (title.refusal) return refuse(*title.refusal);
    if (!reader.AtLineEnd()) {
      return refuse("a third field: a title that holds the separator is quoted, \"like, this\"");
    }
    if (std::optional<std::string> refusal = TitleRefusal(title.text)) return refuse(*refusal);
    if (++labels_ > kMostLabels) return refuse("more than 1,000,000 labels: a list holds fewer");
    reader.EndLine();
    return Label{.line = line, .reading = value->count, .title = std::move(title.text)};
  }
  if (reader.TooLong()) {
    return LabelRefusal{reader.Line(),
                        "longer than 64 KiB (65,536 bytes): a list holds shorter labels"};
  }
  return std::optional<Label>();
}

LabelSource TextLabelSource(std::string_view text) {
  return [text](std::span<char> into) mutable {
    const std::size_t n = std::min(into.size(), text.size());
    std::copy_n(text.data(), n, into.data());
    text.remove_prefix(n);
    return n;
  };
}

std::variant<std::vector<Label>, LabelRefusal> ReadLabelList(std::string_view text) {
  std::vector<Label> labels;
  LabelReader reader(TextLabelSource(text));
  for (;;) {
    std::variant<std::optional<Label>, LabelRefusal> next = reader.Next();
    if (LabelRefusal* refusal = std::get_if<LabelRefusal>(&next)) return std::move(*refusal);
    std::optional<Label>& label = std::get<std::optional<Label>>(next);
    if (!label) return labels;
    labels.push_back(std::move(*label));
  }
}

}  // namespace quillmere
