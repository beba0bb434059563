/*
 * Turns the text of -k, --known-from and --then into lists of typed values, stopping at the first
 * entry that cannot be used. Known points from the command line come first, and the lines of a
 * file or of standard input are added to the same vector, so one limit covers both sources. Each
 * refusal goes to the reporter where it is found, and the caller then gets nullopt instead of a
 * partial list. An option that was not given adds nothing, so an empty list is a valid result.
 */
#include "cli/known_points.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

#include "answers/answers.h"
#include "answers/list_lines.h"
#include "answers/shown.h"
#include "answers/tape_fit.h"
#include "cli/descriptor_streams.h"
#include "cli/line_reader.h"
#include "cli/settings.h"

namespace quillmere {

namespace {

std::string TooMany() {
  return "more than " + std::to_string(kMostKnownPoints) + " known points: one fit takes at most " +
         std::to_string(kMostKnownPoints);
}

// The points of one file, after those already in `points`.
bool ReadFile(ByteSource& source, const std::string& name, std::vector<KnownPoint>& points,
              Reporter& reporter) {
  // Nothing is waiting to be written while points are read, so the callback run before a wait does
  // nothing.
  LineReader reader(source, [] {});
  bool first = true;  // the first line that is neither blank nor a comment
  while (const std::optional<InputLine> line = reader.Next()) {
    const std::string where = name + ", line " + std::to_string(line->number) + ": ";
    // Tested before the comment check, so an overlong comment line is refused too.
    if (line->cut) {
      reporter.Refuse(where + "too long for a known point");
      return false;
    }
    // A view into the reader's storage, valid only until the next call of Next().
    const std::string_view text = Trimmed(line->text);
    if (text.empty() || IsCommentLine(text)) continue;
    const std::size_t apart = text.find_first_of(",\t");
    const std::string_view field = Trimmed(text.substr(0, apart));
    // The label lists' rule: a header names its columns, with no digit in
    // its first field; a time there is refused as one.
    if (std::exchange(first, false)) {
      const FirstLine kind = FirstLineKind(field);
      if (kind == FirstLine::kHeader) continue;
      if (kind == FirstLine::kControl) {
        reporter.Refuse(where +
                        "the first line holds control characters: a known-points list is text");
        return false;
      }
    }
    if (const std::optional<std::string> time =
            TimeInsteadOfReading(field, "a known-points list")) {
      reporter.Refuse(where + *time);
      return false;
    }
    // Rewritten to the -k form so that one parser serves both: "2890,1:30" becomes "2890=1:30".
    // Only the first comma or tab splits the line, and a line with neither goes on unchanged.
    const std::string point = apart == std::string_view::npos
                                  ? std::string(text)
                                  : std::string(Trimmed(text.substr(0, apart))) + "=" +
                                        std::string(Trimmed(text.substr(apart + 1)));
    std::variant<KnownPoint, std::string> read = ReadKnownPoint(point);
    if (const std::string* refusal = std::get_if<std::string>(&read)) {
      reporter.Refuse(where + Shown(text) + ": " + *refusal);
      return false;
    }
    // The count includes the -k points already in the vector. Testing before the push lets exactly
    // kMostKnownPoints through and refuses the next one.
    if (points.size() == kMostKnownPoints) {
      reporter.Refuse(where + TooMany());
      return false;
    }
    points.push_back(std::get<KnownPoint>(read));
  }
  // Next() also returns nullopt when a read fails, so without this test a list broken off midway
  // would pass as complete.
  if (source.Error() != 0) {
    reporter.Refuse(FailureText(name, source.Error()));
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<KnownPoint>> ReadKnownPoints(const Question& question, ByteSource& in,
                                                       bool input_taken, Reporter& reporter) {
  std::vector<KnownPoint> points;
  for (const std::string& text : question.known) {
    std::variant<KnownPoint, std::string> read = ReadKnownPoint(Trimmed(text));
    if (const std::string* refusal = std::get_if<std::string>(&read)) {
      reporter.Refuse("-k " + Shown(text) + ": " + *refusal);
      return std::nullopt;
    }
    if (points.size() == kMostKnownPoints) {
      reporter.Refuse("-k " + Shown(text) + ": " + TooMany());
      return std::nullopt;
    }
    points.push_back(std::get<KnownPoint>(read));
  }
  if (!question.known_from) return points;
  const std::string& name = *question.known_from;
  if (name == "-") {
    if (input_taken) {
      reporter.RefuseUsage(
          "--known-from - and the question both read standard input: give the points in a file");
      return std::nullopt;
    }
    if (!ReadFile(in, "standard input", points, reporter)) return std::nullopt;
    return points;
  }
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reporter.Refuse("--known-from " + FailureText(Shown(name), errno));
    return std::nullopt;
  }
  DescriptorSource file(fd);
  // DescriptorSource does not close its descriptor, so it is closed here before the result is
  // tested, on success and refusal alike.
  const bool read = ReadFile(file, Shown(name), points, reporter);
  close(fd);
  if (!read) return std::nullopt;
  return points;
}

std::optional<std::vector<SpeedChange>> ReadSpeedChanges(const Question& question, bool pal,
                                                         Reporter& reporter) {
  std::vector<SpeedChange> changes;
  for (const std::string& typed : question.then) {
    const std::string_view text = Trimmed(typed);
    const std::string named = "--then " + Shown(text);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      reporter.Refuse(named + ": a speed change is READING=SPEED, as 2890=EP");
      return std::nullopt;
    }
    const std::optional<Reading> reading = ParseReading(Trimmed(text.substr(0, equals)));
    if (!reading) {
      reporter.Refuse(named + ": " + std::string(kReadingForm));
      return std::nullopt;
    }
    const std::variant<Speed, std::string> speed =
        ReadSpeed(Trimmed(text.substr(equals + 1)), named, pal);
    // ReadSpeed was handed the option's text, so its message is reported without a prefix.
    if (const std::string* refusal = std::get_if<std::string>(&speed)) {
      reporter.Refuse(*refusal);
      return std::nullopt;
    }
    const double at = reading->value.ToFloat();
    // An equal reading is refused as well: 2890 after 2890 fails, 2891 passes. The negated form
    // would also refuse a NaN.
    if (!changes.empty() && !(at > changes.back().reading)) {
      reporter.Refuse(named + ": the readings of --then must rise, each past the one before");
      return std::nullopt;
    }
    changes.push_back({.reading = at, .speed = std::get<Speed>(speed)});
  }
  return changes;
}

}  // namespace quillmere
