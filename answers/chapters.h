// MakeChapterFile: a tape's label list in, a chapter file out, timed by the tape's model or curve.
#pragma once

#include <cstdint>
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
  // Added to every chapter's time: how long before the capture start's
  // moment (after it, when negative) the capture began.
  std::int64_t offset_ms = 0;
  std::optional<std::int64_t> duration_ms =
      {};                   // the capture's length, where the last chapter ends
  bool join_equal = false;  // labels of one time become one chapter
};

// A label left out of the file, and why.
struct LabelNote {
  int line = 0;
  std::string message;  // without the line
  bool operator==(const LabelNote&) const = default;
};

struct ChapterFile {
  std::vector<Chapter> chapters;
  std::vector<LabelNote> notes;
  std::string resolution;    // one line: how far apart the model's times can lie
  std::string bytes;         // the file, which states the resolution where it can
  std::string past_the_end;  // on a curve, the first label past the tape's length; else empty
};

// The capture's offset, [-]TIME, and its duration, TIME above 0, in
// milliseconds, TIME as ParseTimeMs takes it; nullopt for other text.
std::optional<std::int64_t> ReadOffset(std::string_view text);
std::optional<std::int64_t> ReadDuration(std::string_view text);
inline constexpr std::string_view kOffsetForm =
    "an offset is a time, with - in front when the capture began after the moment it is "
    "measured from: H:MM:SS or M:SS with an optional .mmm, or seconds (12.5)";
inline constexpr std::string_view kDurationForm =
    "a duration is a time above 0: H:MM:SS or M:SS with an optional .mmm, or seconds, as "
    "ffprobe prints them (5400.023)";

// One line on how coarse the model's times are on `tape`.
std::string ResolutionLine(const Tape& tape);

// Each label becomes a chapter from its reading's model time to the next
// one's, measured from the capture start's, to the millisecond, plus the
// offset; the last ends at `end` or the tape's length, or at the duration.
// The capture begins inside the last label whose time falls at or before
// its start: that chapter starts at 0, and the labels before it are left
// out, as is each label at or past the duration, each with a note.
// Two labels of one time (a reading repeated, or two in one block of the
// model) are refused, naming both lines, unless they are to be joined:
// then one chapter holds both titles, apart by " / ".
// Refused, naming the line where there is one (line 0 where not): a list
// the reader refuses, one with no label in the capture, readings that go
// backwards or past the tape's length, equal times, and an end before the
// last label or past the length. Readings must be values the screens take.
// On a curve, a reading past the tape's length is answered (and named in
// `past_the_end`), one past the curve's peak refused.
std::variant<ChapterFile, LabelRefusal> MakeChapterFile(std::string_view label_list,
                                                        const ChapterSettings& settings);

// The same chapters, each handed to `each` as soon as the label after it
// (or the list's end) fixes its end, so that only one is held however long
// the list; the first fault met down the list refuses it, and `each` may
// have had the chapters above that fault.
std::optional<LabelRefusal> EachChapter(LabelReader& labels, const ChapterSettings& settings,
                                        const std::function<void(const Chapter&)>& each,
                                        const std::function<void(LabelNote)>& note,
                                        std::string& past_the_end);

}  // namespace quillmere
