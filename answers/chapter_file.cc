#include "answers/chapter_file.h"

#include "answers/answers.h"
#include "answers/clock_time.h"

namespace quillmere {

namespace {

// Each byte of `text` as `escape` writes it, or as it is where that gives "".
template <typename Escape>
std::string Escaped(std::string_view text, Escape escape) {
  std::string out;
  for (char c : text) {
    const std::string_view with = escape(c);
    if (with.empty()) {
      out += c;
    } else {
      out += with;
    }
  }
  return out;
}

// The metadata reader takes a backslash before each of these literally,
// a line end among them.
std::string_view FfmetadataEscape(char c) {
  switch (c) {
    case '=': return "\\=";
    case ';': return "\\;";
    case '#': return "\\#";
    case '\\': return "\\\\";
    case '\n': return "\\\n";
    default: return "";
  }
}

// Line ends and tabs as references, so that no reader folds them.
std::string_view XmlEscape(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\n': return "&#10;";
    case '\t': return "&#9;";
    default: return "";
  }
}

std::string_view CueEscape(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\n': return " ";  // a cue's text is one line here
    default: return "";
  }
}

std::string_view OneLine(char c) { return c == '\n' ? " " : ""; }

std::string CsvField(std::string_view text) {
  const bool quoted = text.find_first_of(",\"\n\t") != std::string_view::npos ||
                      text.front() == ' ' || text.back() == ' ';
  if (!quoted) return std::string(text);
  std::string field = "\"";
  field += Escaped(text, [](char c) -> std::string_view { return c == '"' ? "\"\"" : ""; });
  field += '"';
  return field;
}

std::string Ffmetadata(std::span<const Chapter> chapters, std::string_view note) {
  std::string out = ";FFMETADATA1\n; " + std::string(note) + "\n";
  for (const Chapter& c : chapters) {
    out += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(c.start_ms) +
           "\nEND=" + std::to_string(c.end_ms) + "\ntitle=" + Escaped(c.title, FfmetadataEscape) +
           "\n";
  }
  return out;
}

std::string Mkv(std::span<const Chapter> chapters, std::string_view note) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
      "<!-- " +
      std::string(note) + " -->\n<Chapters>\n  <EditionEntry>\n";
  for (const Chapter& c : chapters) {
    out += "    <ChapterAtom>\n      <ChapterTimeStart>" +
           ClockText(c.start_ms, ClockForm::kPadded) +
           "</ChapterTimeStart>\n      <ChapterTimeEnd>" + ClockText(c.end_ms, ClockForm::kPadded) +
           "</ChapterTimeEnd>\n      <ChapterDisplay>\n        <ChapterString>" +
           Escaped(c.title, XmlEscape) +
           "</ChapterString>\n        <ChapterLanguage>und</ChapterLanguage>\n"
           "      </ChapterDisplay>\n    </ChapterAtom>\n";
  }
  return out + "  </EditionEntry>\n</Chapters>\n";
}

std::string Vtt(std::span<const Chapter> chapters, std::string_view note) {
  std::string out = "WEBVTT\n\nNOTE " + std::string(note) + "\n";
  int number = 0;
  for (const Chapter& c : chapters) {
    out += '\n';
    out += std::to_string(++number);
    out += '\n';
    out += ClockText(c.start_ms, ClockForm::kPadded) + " --> " +
           ClockText(c.end_ms, ClockForm::kPadded);
    out += '\n';
    out += Escaped(c.title, CueEscape);
    out += '\n';
  }
  return out;
}

std::string Text(std::span<const Chapter> chapters) {
  std::string out;
  for (const Chapter& c : chapters) {
    out += ClockText(c.start_ms, ClockForm::kShort) + " " + Escaped(c.title, OneLine) + "\n";
  }
  return out;
}

std::string Csv(std::span<const Chapter> chapters) {
  std::string out = "reading,start,end,title\n";
  for (const Chapter& c : chapters) {
    out += CountText(c.reading) + "," + ClockText(c.start_ms, ClockForm::kMilliseconds) + "," +
           ClockText(c.end_ms, ClockForm::kMilliseconds) + "," + CsvField(c.title) + "\n";
  }
  return out;
}

}  // namespace

std::optional<ChapterFormat> ChapterFormatNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "ffmetadata") return ChapterFormat::kFfmetadata;
  if (lower == "mkv") return ChapterFormat::kMkv;
  if (lower == "vtt") return ChapterFormat::kVtt;
  if (lower == "text") return ChapterFormat::kText;
  if (lower == "csv") return ChapterFormat::kCsv;
  return std::nullopt;
}

bool HoldsComment(ChapterFormat format) {
  return format != ChapterFormat::kText && format != ChapterFormat::kCsv;
}

std::string WriteChapterFile(std::span<const Chapter> chapters, ChapterFormat format,
                             std::string_view note) {
  switch (format) {
    case ChapterFormat::kFfmetadata: return Ffmetadata(chapters, note);
    case ChapterFormat::kMkv: return Mkv(chapters, note);
    case ChapterFormat::kVtt: return Vtt(chapters, note);
    case ChapterFormat::kText: return Text(chapters);
    case ChapterFormat::kCsv: return Csv(chapters);
  }
  return {};
}

}  // namespace quillmere
