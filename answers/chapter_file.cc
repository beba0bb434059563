#include "answers/chapter_file.h"

#include <cstdio>
#include <utility>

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

// Each format as what comes before the chapters, each chapter, and what
// comes after them.
std::string Head(ChapterFormat format, std::string_view note) {
  switch (format) {
    case ChapterFormat::kFfmetadata: return ";FFMETADATA1\n; " + std::string(note) + "\n";
    case ChapterFormat::kMkv:
      return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
             "<!-- " +
             std::string(note) + " -->\n<Chapters>\n  <EditionEntry>\n";
    case ChapterFormat::kVtt: return "WEBVTT\n\nNOTE " + std::string(note) + "\n";
    case ChapterFormat::kText: return "";
    case ChapterFormat::kCsv: return "reading,start,end,title\n";
    // A byte order mark: without one mkvmerge reads the names in the
    // locale's charset, and in the C locale drops every name that is not ASCII.
    case ChapterFormat::kOgm: return "\xef\xbb\xbf";
  }
  return {};
}

// The chapter numbered `number` from 1.
std::string Entry(ChapterFormat format, const Chapter& c, int number) {
  switch (format) {
    case ChapterFormat::kFfmetadata:
      return "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(c.start_ms) +
             "\nEND=" + std::to_string(c.end_ms) + "\ntitle=" + Escaped(c.title, FfmetadataEscape) +
             "\n";
    case ChapterFormat::kMkv:
      return "    <ChapterAtom>\n      <ChapterTimeStart>" +
             ClockText(c.start_ms, ClockForm::kPadded) +
             "</ChapterTimeStart>\n      <ChapterTimeEnd>" +
             ClockText(c.end_ms, ClockForm::kPadded) +
             "</ChapterTimeEnd>\n      <ChapterDisplay>\n        <ChapterString>" +
             Escaped(c.title, XmlEscape) +
             "</ChapterString>\n        <ChapterLanguage>und</ChapterLanguage>\n"
             "      </ChapterDisplay>\n    </ChapterAtom>\n";
    case ChapterFormat::kVtt: {
      // Appended piece by piece: GCC 12 warns falsely about the sum.
      std::string cue = "\n";
      cue += std::to_string(number);
      cue += '\n';
      cue += ClockText(c.start_ms, ClockForm::kPadded) + " --> " +
             ClockText(c.end_ms, ClockForm::kPadded);
      cue += '\n';
      cue += Escaped(c.title, CueEscape);
      cue += '\n';
      return cue;
    }
    case ChapterFormat::kText:
      return ClockText(c.start_ms, ClockForm::kShort) + " " + Escaped(c.title, OneLine) + "\n";
    case ChapterFormat::kCsv:
      return CountText(c.reading) + "," + ClockText(c.start_ms, ClockForm::kMilliseconds) + "," +
             ClockText(c.end_ms, ClockForm::kMilliseconds) + "," + CsvField(c.title) + "\n";
    case ChapterFormat::kOgm: {
      char key[24];  // two digits at least, as mkvmerge writes them
      std::snprintf(key, sizeof key, "CHAPTER%02d", number);
      return std::string(key) + "=" + ClockText(c.start_ms, ClockForm::kPadded) + "\n" + key +
             "NAME=" + Escaped(c.title, OneLine) + "\n";
    }
  }
  return {};
}

std::string Tail(ChapterFormat format) {
  return format == ChapterFormat::kMkv ? "  </EditionEntry>\n</Chapters>\n" : "";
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
  if (lower == "ogm") return ChapterFormat::kOgm;
  return std::nullopt;
}

bool HoldsComment(ChapterFormat format) {
  return format != ChapterFormat::kText && format != ChapterFormat::kCsv &&
         format != ChapterFormat::kOgm;
}

ChapterWriter::ChapterWriter(ChapterFormat format, std::string_view note,
                             std::function<void(std::string_view)> write)
    : format_(format), write_(std::move(write)) {
  write_(Head(format_, note));
}

void ChapterWriter::Add(const Chapter& chapter) { write_(Entry(format_, chapter, ++number_)); }

void ChapterWriter::Finish() { write_(Tail(format_)); }

std::string WriteChapterFile(std::span<const Chapter> chapters, ChapterFormat format,
                             std::string_view note) {
  std::string out;
  ChapterWriter writer(format, note, [&](std::string_view bytes) { out += bytes; });
  for (const Chapter& c : chapters) writer.Add(c);
  writer.Finish();
  return out;
}

}  // namespace quillmere
