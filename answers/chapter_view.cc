/*
 * Answers the page's form in one pass, from typed text to a finished chapter file. Each text field
 * is cut into parts and read, the tape is built from them, and the known points then settle that
 * tape, either by fitting a one-hour reading or by fitting a curve. Only a settled tape goes on to
 * MakeChapterFile with the label list. Helpers that can fail return either their value or a
 * refusal text, and the first refusal ends the work. No state outlives a call.
 */
#include "answers/chapter_view.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <optional>
#include <variant>

#include "answers/answers.h"
#include "answers/chapter_file.h"
#include "answers/chapters.h"
#include "answers/clock_time.h"
#include "answers/hour_fit.h"
#include "answers/tape_fit.h"
#include "console/number_text.h"
#include "model/counter_model.h"

namespace quillmere {

namespace {

// The comma is among these, so no field can hold one: "1,200" comes apart as "1" and "200".
constexpr std::string_view kApart = " \t\r\n,";

// The fields of `text` between blanks, commas and line ends.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  // Runs of separators count as one, so no empty field comes out, and blank text gives an empty
  // list. The fields are views into `text`, which has to outlive them.
  for (std::size_t at = text.find_first_not_of(kApart); at != std::string_view::npos;) {
    // The last field may have no separator after it; find_first_of then gives npos, which min
    // brings back to the text's size.
    const std::size_t end = std::min(text.find_first_of(kApart, at), text.size());
    fields.push_back(text.substr(at, end - at));
    at = text.find_first_not_of(kApart, end);
  }
  return fields;
}

// The line of `text` on which `field`, a part of it, starts: each LF,
// CR LF or CR alone ends one.
std::size_t LineOf(std::string_view text, std::string_view field) {
  // This subtracts pointers, so `field` must be a view into `text` itself, as Fields returns; a
  // copy of the same characters would not do.
  const std::string_view before =
      text.substr(0, static_cast<std::size_t>(field.data() - text.data()));
  std::size_t line = 1;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n' ||
        (before[i] == '\r' && (i + 1 == before.size() || before[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

// The form's tape, with its speed changes; or the refusal naming the field.
std::variant<Tape, std::string> TapeOf(const ChapterViewQuestion& question) {
  Tape tape = BuiltInTape(question.type, question.speed, {});
  if (question.other_tape) {
    const std::vector<std::string_view> typed = Fields(*question.other_tape);
    const std::optional<TapeNamed> name = typed.size() == 1 ? ReadTapeName(typed[0]) : std::nullopt;
    if (!name) {
      return "Tape length: T-n or E-n is expected, n its minutes at SP from 10 to 600 "
             "(T-180, E-240)";
    }
    // For these names the type alone says which tape it is, and sp_minutes and pal stay as
    // BuiltInTape set them. The points are still fitted to a curve, since AnswerChapterView
    // chooses by other_tape and not by the type.
    if (HasBuiltInModel(*name)) {
      tape.type = name->sp_minutes == 60 ? TapeType::kT60 : TapeType::kT120;
    } else {
      // As the command line has it: the type is the built-in model's first,
      // which a curve never asks.
      tape.type = TapeType::kT60;
      tape.sp_minutes = name->sp_minutes;
      tape.pal = name->pal;
    }
    if (name->pal && question.speed == Speed::kSLP) {
      return "Speed: an E- tape has SP and LP, no SLP";
    }
  }
  // This comes after the tape's name is read, because ReadSpeed is given tape.pal.
  for (std::string_view field : Fields(question.changes)) {
    const std::string named = "Speed change \"" + std::string(field) + "\"";
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) {
      return named + ": a speed change is READING=SPEED, as 2890=EP";
    }
    const std::optional<Reading> reading = ParseReading(field.substr(0, equals));
    if (!reading) return named + ": " + std::string(kReadingForm);
    // ReadSpeed is handed the prefix, so its refusal goes back as it stands, unlike the others
    // here.
    const std::variant<Speed, std::string> speed =
        ReadSpeed(field.substr(equals + 1), named, tape.pal);
    if (const std::string* refusal = std::get_if<std::string>(&speed)) return *refusal;
    const double at = reading->value.ToFloat();
    // The values compared are those the screens take, not the typed counts, so two long readings
    // that become the same Single are refused as not rising.
    if (!tape.changes.empty() && !(at > tape.changes.back().reading)) {
      return named + ": the readings of the speed changes must rise, each past the one before";
    }
    tape.changes.push_back({.reading = at, .speed = std::get<Speed>(speed)});
  }
  return tape;
}

// The known points as typed, or the refusal of the first that is not one.
std::variant<std::vector<KnownPoint>, std::string> PointsOf(std::string_view text) {
  std::vector<KnownPoint> points;
  for (std::string_view field : Fields(text)) {
    // Tested before the field is read, so the first field over the limit is refused whatever it
    // holds. The message spells the limit out and has to change along with kMostKnownPoints.
    if (points.size() == kMostKnownPoints) {
      return "Known points, line " + std::to_string(LineOf(text, field)) +
             ": more than 10,000 known points";
    }
    std::variant<KnownPoint, std::string> point = ReadKnownPoint(field);
    if (const std::string* refusal = std::get_if<std::string>(&point)) {
      return "Known point \"" + std::string(field) + "\": " + *refusal;
    }
    points.push_back(std::get<KnownPoint>(point));
  }
  return points;
}

struct Hour {
  std::optional<Tape> tape;  // none when refused
  std::string text;          // what the page says of it, or the refusal
};

std::string Seconds(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", x);
  return text;
}

constexpr std::string_view kExtrapolated =
    " Every known time is below half the tape's length: later times are extrapolated.";

// The built-in model's tape, its one-hour reading fitted to the points.
Hour HourFor(Tape tape, std::span<const KnownPoint> points) {
  const TapeType t = tape.type;
  const Speed s = tape.speed;
  if (points.empty()) {
    // Single() in place of an hour leaves the table value in effect, which is what the text below
    // reports.
    tape.calibration = Calibrate(t, s, Single());
    return {tape, "One-hour reading: the table value, " +
                      SingleToText(DefaultHourCounter(t, s)).substr(1) +
                      ". Known points give your recorder's own."};
  }
  // The fit gets the speed changes too, and as its limit the largest hour the prompt takes: with
  // four digits, 9999.
  std::variant<HourFit, std::string> fitted =
      FitHour(t, s, points, MostHourReading(t, s), tape.changes);
  if (const std::string* refusal = std::get_if<std::string>(&fitted)) {
    return {{}, "Known points: " + *refusal};
  }
  const HourFit& fit = std::get<HourFit>(fitted);
  // The hour goes through its decimal digits to become a Single, the same way ReadingValue turns a
  // count into one.
  const std::optional<Single> hour = CheckedDigitsToSingle(CountText(fit.hour));
  assert(hour.has_value());  // the hour prompt's digits are far below 2^127
  std::string text = "One-hour reading " + CountText(fit.hour) + ", fitted to " +
                     std::to_string(points.size()) +
                     (points.size() == 1 ? " known point" : " known points") +
                     " (root-mean-square difference " + Seconds(fit.rms_seconds) + " s).";
  if (fit.extrapolated) text += kExtrapolated;
  tape.calibration = Calibrate(t, s, hour.value_or(Single()));
  return {tape, text};
}

// Another tape: the curve its points fit, as the command line fits it.
Hour CurveFor(Tape tape, std::span<const KnownPoint> points) {
  tape.calibration = Calibrate(tape.type, tape.speed, Single());
  // Only an empty list is refused here. A single point goes on to FitTape, and any refusal it
  // gives is passed on.
  if (points.empty()) {
    return {{},
            "Known points: another tape needs two known points or more, at different "
            "readings, for its curve"};
  }
  std::variant<FittedTape, std::string> fitted =
      FitTape({.tape = tape, .points = points, .curve = true});
  if (const std::string* refusal = std::get_if<std::string>(&fitted)) {
    return {{}, "Known points: " + *refusal};
  }
  FittedTape& fit = std::get<FittedTape>(fitted);
  std::string text = std::move(fit.summary) + ".";
  // The first letter is overwritten, not converted, so this line depends on the summary's opening
  // word. The full stop added above means there is always a character to write to.
  text[0] = 'F';  // "fitted a curve ..." begins a sentence here
  const std::int64_t length_ms = std::int64_t{TapeLength(fit.tape)} * 60000;
  // Doubling the point's time avoids halving the length. On a 60-minute tape length_ms is
  // 3,600,000: a point at 29:59 gives 3,598,000 and counts as below half, while one at 30:00 gives
  // 3,600,000 and does not. The list is not empty here, so all_of cannot hold for want of points.
  if (std::all_of(points.begin(), points.end(), [&](const KnownPoint& p) {
        return 2 * (p.seconds * 1000 + p.milliseconds) < length_ms;
      })) {
    text += kExtrapolated;
  }
  return {std::move(fit.tape), text};
}

struct FileKind {
  std::string_view name, media_type;
};

// The switch has no default, so a compiler that checks enum switches can point out a format added
// without a name here.
FileKind KindOf(ChapterFormat format) {
  switch (format) {
    case ChapterFormat::kFfmetadata: return {"chapters.ffmetadata", "text/plain;charset=utf-8"};
    case ChapterFormat::kMkv: return {"chapters.xml", "application/xml;charset=utf-8"};
    case ChapterFormat::kVtt: return {"chapters.vtt", "text/vtt;charset=utf-8"};
    case ChapterFormat::kText: return {"chapters.txt", "text/plain;charset=utf-8"};
    case ChapterFormat::kCsv: return {"chapters.csv", "text/csv;charset=utf-8"};
    case ChapterFormat::kOgm: return {"chapters-ogm.txt", "text/plain;charset=utf-8"};
  }
  return {};
}

}  // namespace

// Fields are checked in a fixed order: format, tape and speed changes, capture start, offset,
// duration, known points, then the label list. With several faults, only the first in this order
// is reported.
ChapterViewAnswer AnswerChapterView(const ChapterViewQuestion& question) {
  assert(IsModelled(question.type));  // the page offers T-60 and T-120 alone
  ChapterViewAnswer answer;
  // Returns a copy of the answer as filled so far, so a refusal of the label list still carries
  // the hour text.
  auto refuse = [&](std::string refusal) {
    answer.refusal = std::move(refusal);
    return answer;
  };
  const std::optional<ChapterFormat> format = ChapterFormatNamed(question.format);
  if (!format) return refuse("Format: ffmetadata, mkv, vtt, text, csv or ogm is expected");
  std::variant<Tape, std::string> tape = TapeOf(question);
  if (const std::string* refusal = std::get_if<std::string>(&tape)) return refuse(*refusal);
  // The tape given here is replaced once the points are fitted, and nothing reads it before then.
  ChapterSettings settings{.tape = BuiltInTape(question.type, question.speed, {}),
                           .capture_start = 0,
                           .end = {},
                           .format = *format,
                           .offset_ms = 0,
                           .duration_ms = {},
                           .join_equal = question.join_equal};
  // A blank field keeps the default of 0, while more than one part is refused, so "1 200" is never
  // taken as 1. Offset and duration below follow the same pattern.
  const std::vector<std::string_view> start = Fields(question.capture_start);
  if (!start.empty()) {
    const std::optional<Reading> reading =
        start.size() == 1 ? ParseReading(start[0]) : std::nullopt;
    if (!reading) return refuse("Capture start: " + std::string(kReadingForm));
    settings.capture_start = reading->count;
  }
  const std::vector<std::string_view> offset = Fields(question.offset);
  if (!offset.empty()) {
    const std::optional<std::int64_t> ms =
        offset.size() == 1 ? ReadOffset(offset[0]) : std::nullopt;
    if (!ms) return refuse("Offset: " + std::string(kOffsetForm));
    settings.offset_ms = *ms;
  }
  const std::vector<std::string_view> duration = Fields(question.duration);
  if (!duration.empty()) {
    const std::optional<std::int64_t> ms =
        duration.size() == 1 ? ReadDuration(duration[0]) : std::nullopt;
    if (!ms) return refuse("Duration: " + std::string(kDurationForm));
    settings.duration_ms = *ms;
  }
  std::variant<std::vector<KnownPoint>, std::string> points = PointsOf(question.points);
  if (const std::string* refusal = std::get_if<std::string>(&points)) return refuse(*refusal);
  Tape& chosen = std::get<Tape>(tape);
  const std::vector<KnownPoint>& known = std::get<std::vector<KnownPoint>>(points);
  // Exactly one of the two calls runs, so the tape is moved from once; `chosen` must not be used
  // after this.
  Hour hour =
      question.other_tape ? CurveFor(std::move(chosen), known) : HourFor(std::move(chosen), known);
  if (!hour.tape) return refuse(std::move(hour.text));
  answer.hour = std::move(hour.text);
  settings.tape = *std::move(hour.tape);

  std::variant<ChapterFile, LabelRefusal> made = MakeChapterFile(question.list, settings);
  if (const LabelRefusal* refusal = std::get_if<LabelRefusal>(&made)) {
    const std::string where = refusal->line == 0 ? "" : ", line " + std::to_string(refusal->line);
    return refuse("Label list" + where + ": " + refusal->message);
  }
  ChapterFile& file = std::get<ChapterFile>(made);
  for (const LabelNote& note : file.notes) {
    answer.notes.push_back("Label list, line " + std::to_string(note.line) + ": " + note.message);
  }
  // The rows are made from the same chapters MakeChapterFile returns with its bytes, so the table
  // needs no second reading of the list.
  for (const Chapter& c : file.chapters) {
    answer.rows.push_back({.reading = CountText(c.reading),
                           .start = ClockText(c.start_ms, ClockForm::kMilliseconds),
                           .end = ClockText(c.end_ms, ClockForm::kMilliseconds),
                           .title = c.title});
  }
  const FileKind kind = KindOf(*format);
  answer.resolution = std::move(file.resolution);
  answer.past_the_end = std::move(file.past_the_end);
  answer.file_name = kind.name;
  answer.media_type = kind.media_type;
  answer.bytes = std::move(file.bytes);
  return answer;
}

}  // namespace quillmere
