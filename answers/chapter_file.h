// ChapterFile: chapters written in the form a video tool reads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/u128.h"

namespace quillmere {

enum class ChapterFormat { kFfmetadata, kMkv, kVtt, kText, kCsv, kOgm };

// "ffmetadata", "mkv", "vtt", "text", "csv" or "ogm", in any case; nullopt else.
std::optional<ChapterFormat> ChapterFormatNamed(std::string_view name);

// Whether the format holds a comment, where a file states the model's
// resolution; the others leave it to the caller.
bool HoldsComment(ChapterFormat format);

struct Chapter {
  U128 reading = 0;
  std::int64_t start_ms = 0, end_ms = 0;  // from the capture's start
  std::string title;                      // UTF-8, tabs and LF, no other control character
  bool operator==(const Chapter&) const = default;
};

// A chapter file written as it goes, to `write`: its head at once, each
// chapter as it is added, its end at Finish.
class ChapterWriter {
 public:
  ChapterWriter(ChapterFormat format, std::string_view note,
                std::function<void(std::string_view)> write);
  void Add(const Chapter& chapter);
  void Finish();

 private:
  ChapterFormat format_;
  std::function<void(std::string_view)> write_;
  int number_ = 0;
};

// The file, with `note` (one line, no "--") as its comment where the format
// holds one. Each format's special characters are escaped as its reader
// wants; WebVTT, text and OGM, a line a title, show a title's line ends as
// blanks. OGM's simple chapters (CHAPTER01=HH:MM:SS.mmm, CHAPTER01NAME=)
// hold no end: the next chapter's start, or the video's, ends each; the
// file starts with a UTF-8 byte order mark, which tells mkvmerge the charset.
std::string WriteChapterFile(std::span<const Chapter> chapters, ChapterFormat format,
                             std::string_view note);

}  // namespace quillmere
