// RecorderAnswers: --calibrate and --chapters, each answered whole, for the command line.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answers.h"
#include "cli/byte_streams.h"
#include "cli/table.h"

namespace quillmere {

struct WholeAnswer {
  std::string out;               // for standard output
  std::vector<std::string> err;  // lines for standard error, without the program's name
  int exit_status = 0;           // 2 when anything was refused
  bool operator==(const WholeAnswer&) const = default;
};

// The one-hour reading the hour prompt takes that fits the known points
// (READING=TIME each) best, its table and how far it could move; with the
// curve's root-mean-square difference beside it on standard error. On a tape
// the built-in model does not serve, or with `curve`, the curve's a and b
// instead, with the same table.
WholeAnswer AnswerCalibration(const Tape& tape, bool curve, std::span<const std::string> points,
                              TableForm form);

struct ChapterQuestion {
  Tape tape;
  ByteSource& list;       // the label list, read once, as it comes
  std::string list_name;  // as refusals name it: the file, or "standard input"
  std::optional<std::string> capture_start, end, format;  // as typed
  std::optional<std::string> offset = {}, duration = {};  // as typed
  bool join_equal = false;
};

// The chapter file onto `out`, or the refusal of the list's first fault,
// naming its line. The list is read as a stream within the label reader's
// bounds, and the file spooled, so that nothing of it is written unless the
// whole list is good and memory stays flat however long the list.
WholeAnswer AnswerChapters(const ChapterQuestion& question, std::ostream& out);

}  // namespace quillmere
