// ChapterView: the page's "Tape labels" form answered: the one-hour reading, the chapters, the
// file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/u128.h"
#include "model/tape_tables.h"

namespace quillmere {

// The form's fields as typed, beside the tape and speed it chose.
struct ChapterViewQuestion {
  TapeType type = TapeType::kT60;  // T-60 or T-120
  Speed speed = Speed::kSP;
  // Another tape, T-n or E-n as the command line's -t takes it, in place of
  // `type`: a curve is fitted to its known points (on T-60 and T-120 too, as
  // --curve fits one). Blank for `type` itself.
  std::optional<std::string_view> other_tape = {};
  std::string_view changes = {};   // READING=SPEED, as --then takes each, apart as the points
  std::string_view points;         // READING=TIME, apart by blanks, commas or line ends; or none
  std::string_view capture_start;  // a reading; blank is 0
  std::string_view offset = {};    // [-]TIME; blank is none
  std::string_view duration = {};  // TIME; blank is none
  bool join_equal = false;         // labels of one time become one chapter
  std::string_view format;         // as ChapterFormatNamed takes it
  std::string_view list;           // the label list's text
};

// A chapter as the page's table shows it.
struct ChapterRow {
  std::string reading, start, end, title;  // start and end as H:MM:SS.mmm
  bool operator==(const ChapterRow&) const = default;
};

struct ChapterViewAnswer {
  std::string refusal;     // the first field's fault, naming it; empty when answered
  std::string hour;        // the one-hour reading in effect, and where it comes from
  std::string resolution;  // how far apart the model's times can lie
  std::vector<ChapterRow> rows;
  std::vector<std::string> notes;  // each label left out, with its line
  std::string past_the_end;        // on a curve, the first label past the tape's length; else empty
  std::string file_name, media_type;
  std::string bytes;  // the file, exactly as the command line writes it
};

// With known points, the one-hour reading they fit (as the command line's
// fit finds it) stands for the tape; without, the table value. Another tape
// is the curve they fit, as the command line's -t, -k and --then give it.
// The file is then MakeChapterFile's for the list on that tape.
ChapterViewAnswer AnswerChapterView(const ChapterViewQuestion& question);

}  // namespace quillmere
