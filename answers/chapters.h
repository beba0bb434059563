// MakeChapterFile: a tape's label list in, a chapter file out, timed by the tape's model or curve.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "answers/answers.h"
#include "answers/chapter_file.h"
#include "answers/label_list.h"

namespace quillmere {

struct ChapterSettings {
  Tape tape;
  U128 capture_start = 0;   // the reading at which the capture began
  std::optional<U128> end;  // the last chapter's end; else the tape's length
  ChapterFormat format = ChapterFormat::kFfmetadata;
};

struct ChapterFile {
  std::vector<Chapter> chapters;
  std::string resolution;    // one line: how far apart the model's times can lie
  std::string bytes;         // the file, which states the resolution where it can
  std::string past_the_end;  // on a curve, the first label past the tape's length; else empty
};

// One line on how coarse the model's times are on `tape`.
std::string ResolutionLine(const Tape& tape);

// Each label becomes a chapter from its reading's model time to the next
// one's, measured from the capture start's, to the millisecond; the last
// ends at `end` or the tape's length. Refused, naming the line where there
// is one (line 0 where not): a list the reader refuses, one with no label,
// readings that go backwards, a reading before the capture start or past
// the tape's length, and an end before the last label or past the length.
// Readings must be values the screens take. On a curve, a reading past the
// tape's length is answered (and named in `past_the_end`), one past the
// curve's peak refused.
std::variant<ChapterFile, LabelRefusal> MakeChapterFile(std::string_view label_list,
                                                        const ChapterSettings& settings);

// The same chapters, each handed to `each` as soon as the label after it
// (or the list's end) fixes its end, so that only one is held however long
// the list; the first fault met down the list refuses it, and `each` may
// have had the chapters above that fault. `past_the_end` gets the note of
// the first label past a curve's nominal length, if there is one.
std::optional<LabelRefusal> EachChapter(LabelReader& labels, const ChapterSettings& settings,
                                        const std::function<void(const Chapter&)>& each,
                                        std::string& past_the_end);

}  // namespace quillmere
