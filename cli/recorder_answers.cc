/*
 * Answers two questions about a recorder, each as one whole: the fit of known points, and the
 * chapter file of a label list. Both end in a WholeAnswer, and a refusal at any step replaces what
 * was gathered by one message and status 2. The calibration reads its points, fits a one-hour
 * reading or a curve, and prints the table into a string the answer carries. The chapters check
 * their options first, then stream labels through a writer into a spool, which is copied to the
 * caller's stream once the list has proved good.
 */
#include "cli/recorder_answers.h"

#include <sstream>

#include "answers/chapters.h"
#include "answers/clock_time.h"
#include "answers/hour_fit.h"
#include "answers/shown.h"
#include "answers/tape_fit.h"
#include "cli/spool.h"
#include "console/number_text.h"

namespace quillmere {

namespace {

WholeAnswer RefusedAnswer(std::string message) { return {"", {std::move(message)}, 2}; }

// Tenths of a second with their sign: "+6.6", "-0.4", "0.0".
std::string Tenths(std::int64_t tenths) {
  // The sign is worked out apart from the digits, since integer division loses it below one
  // second: -4 / 10 is 0, so -4 goes through magnitude 4 to "-0.4".
  const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
  std::string text = tenths > 0 ? "+" : tenths < 0 ? "-" : "";
  return text + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

// A known or fitted time to the second, or to the millisecond where the
// user gave one.
std::string KnownClock(std::int64_t ms) {
  // 90000 ms is a whole second and takes the short form; 90250 ms keeps its thousandths.
  return ClockText(ms, ms % 1000 == 0 ? ClockForm::kSeconds : ClockForm::kMilliseconds);
}

std::string MinutesText(std::int64_t minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// One row for each known point; the text form then adds how close the fit is and how far it could
// move. CSV carries the hour as a column on each row instead.
void PrintFit(const Tape& tape, const HourFit& fit, TableForm form, std::ostream& out) {
  const std::string hour = CountText(fit.hour);
  const bool csv = form == TableForm::kCsv;
  std::vector<Column> columns = {{"reading"}, {"known"}, {"model"}, {"difference"}};
  // Headings and fields grow at the front under the same condition, here and in the loop below;
  // change one alone and the values no longer stand under their headings.
  if (csv) columns.insert(columns.begin(), Column{"hour"});
  TablePrinter table(form,
                     {columns, std::string(TapeTypeLabel(tape.type)) + " at " +
                                   std::string(SpeedLabel(tape.speed)) + ": -H " + hour +
                                   " fits best; differences in seconds"},
                     out);
  for (const FitRow& row : fit.rows) {
    std::vector<std::string> fields = {CountText(row.reading), KnownClock(row.known_ms),
                                       ClockText(row.model_ms, ClockForm::kSeconds),
                                       Tenths(row.difference_tenths)};
    if (csv) fields.insert(fields.begin(), hour);
    table.Row(std::move(fields));
  }
  table.Finish();
  // CSV ends with the table, so that a program reading it meets no sentences after the rows.
  if (csv) return;
  // Adding 0.5 before the cut to an integer rounds to the nearest tenth: 0.66 s gives 7.1, then 7,
  // shown as 0.7. Tenths puts a plus before a positive value, which substr drops; 0 has no sign,
  // so it is kept whole as "0.0".
  const auto rms = static_cast<std::int64_t>(fit.rms_seconds * 10 + 0.5);
  out << "root-mean-square difference " << Tenths(rms).substr(rms > 0 ? 1 : 0) << " s\n";
  if (const std::optional<FitSpread>& spread = fit.spread) {
    out << "with each point left out in turn: -H " << CountText(spread->lowest_hour) << " to "
        << CountText(spread->highest_hour) << ", which moves the minutes by up to "
        << MinutesText(spread->top_change) << " at reading " << CountText(spread->top_reading)
        << " and " << MinutesText(spread->end_change) << " at reading "
        << CountText(spread->end_reading) << " (the tape's end)\n";
  }
}

// A reading for --capture-start or --end, as the label list's are read.
std::optional<U128> OptionReading(std::string_view text) {
  const std::optional<Reading> reading = ParseReading(text);
  if (!reading) return std::nullopt;
  return reading->count;
}

std::string NotAReading(std::string_view option, std::string_view text) {
  return std::string(option) + " " + Shown(text) + ": " + std::string(kReadingForm);
}

// The table of a curve's fit, as PrintFit's of the one-hour reading.
void PrintCurve(const Tape& tape, const CurveReport& report, TableForm form, std::ostream& out) {
  const bool csv = form == TableForm::kCsv;
  const std::string a = CurveNumber(report.curve.a), b = CurveNumber(report.curve.b);
  std::vector<Column> columns = {{"reading"}, {"known"}, {"curve"}, {"difference"}};
  // A curve has two numbers where the hour has one, so two columns go in front, filled on each row
  // from the same strings the title shows.
  if (csv) columns.insert(columns.begin(), {Column{"a"}, Column{"b"}});
  TablePrinter table(form,
                     {columns, TapeName(tape) + " at " + std::string(SpeedLabel(tape.speed)) +
                                   ": t = a C + b C^2 fits best with a = " + a + " s, b = " + b +
                                   " s; differences in seconds"},
                     out);
  for (const FitRow& row : report.rows) {
    std::vector<std::string> fields = {CountText(row.reading), KnownClock(row.known_ms),
                                       ClockText(row.model_ms, ClockForm::kSeconds),
                                       Tenths(row.difference_tenths)};
    if (csv) fields.insert(fields.begin(), {a, b});
    table.Row(std::move(fields));
  }
  table.Finish();
  if (csv) return;
  const auto rms = static_cast<std::int64_t>(report.rms_seconds * 10 + 0.5);
  out << "root-mean-square difference " << Tenths(rms).substr(rms > 0 ? 1 : 0) << " s\n";
  // From here on one sentence is built in pieces and closed by the newline at the bottom; a return
  // in between would leave the line open.
  if (!report.spread) return;
  out << "with each point left out in turn, the minutes move by up to "
      << MinutesText(report.top_change) << " at reading " << CountText(report.top_reading);
  // With an end reading of 0 the clause about the tape's end is left out.
  if (report.end_reading != 0) {
    out << " and " << MinutesText(report.end_change) << " at reading "
        << CountText(report.end_reading) << " (the tape's end)";
  }
  if (report.unanswered > 0) {
    out << "; " << report.unanswered
        << " of the curves fitted without a point give no answer there";
  }
  out << "\n";
}

constexpr std::string_view kExtrapolated =
    "every known time is below half the tape's length: answers beyond them are extrapolated";

}  // namespace

// Points are read in the order given, and the first bad one ends the answer. Which fit is printed
// then turns on two things: sp_minutes is 0 for a tape the built-in model serves, and `curve` asks
// for the curve even there.
WholeAnswer AnswerCalibration(const Tape& tape, bool curve, std::span<const std::string> points,
                              TableForm form) {
  std::vector<KnownPoint> known;
  for (const std::string& point : points) {
    // Tested before the point is read, so that exactly kMostKnownPoints are accepted and the
    // refusal names the first one beyond them.
    if (known.size() == kMostKnownPoints) {
      return RefusedAnswer("--calibrate " + Shown(point) + ": more than 10,000 known points");
    }
    std::variant<KnownPoint, std::string> read = ReadKnownPoint(point);
    if (const std::string* refusal = std::get_if<std::string>(&read)) {
      return RefusedAnswer("--calibrate " + Shown(point) + ": " + *refusal);
    }
    known.push_back(std::get<KnownPoint>(read));
  }
  WholeAnswer answer;
  std::ostringstream out;
  // Where the built-in model serves the tape, both fits' differences, so
  // that the user sees which suits the recorder.
  std::optional<std::string> both;
  if (tape.sp_minutes == 0) {
    const auto fitted = FitTape({.tape = tape, .points = known, .curve = curve});
    // This fit serves its summary alone, so its failure is passed over; a refusal comes from the
    // fit below, whose table is printed.
    if (const FittedTape* f = std::get_if<FittedTape>(&fitted)) both = f->summary;
  }
  // Goes in first, ahead of the warning about extrapolation. A refusal further down returns a
  // fresh answer, and this line is dropped with the old one.
  if (both) answer.err.push_back(*both);
  if (tape.sp_minutes == 0 && !curve) {
    std::variant<HourFit, std::string> fitted =
        FitHour(tape.type, tape.speed, known, MostHourReading(tape.type, tape.speed), tape.changes);
    if (const std::string* refusal = std::get_if<std::string>(&fitted)) {
      return RefusedAnswer("--calibrate: " + *refusal);
    }
    const HourFit& fit = std::get<HourFit>(fitted);
    PrintFit(tape, fit, form, out);
    if (fit.extrapolated) answer.err.emplace_back(kExtrapolated);
  } else {
    // The curve is asked for outright, not through `curve`, because a tape without the built-in
    // model comes this way too.
    const auto fitted = FitTape({.tape = tape, .points = known, .curve = true});
    if (const std::string* refusal = std::get_if<std::string>(&fitted)) {
      return RefusedAnswer("--calibrate: " + *refusal);
    }
    // The report and the table both take the tape the fit returned, not the one passed in.
    const CurveReport report = ReportCurve(std::get<FittedTape>(fitted).tape, known);
    PrintCurve(std::get<FittedTape>(fitted).tape, report, form, out);
    if (report.extrapolated) answer.err.emplace_back(kExtrapolated);
  }
  answer.out = out.str();
  return answer;
}

// The order of the stages matters: options, spool, list, then the copy. The chapter file goes
// straight to `out`, so the answer's own `out` stays empty.
WholeAnswer AnswerChapters(const ChapterQuestion& question, std::ostream& out) {
  // What holds for options left out: the capture starts at reading 0 with no offset, and has no
  // end or duration set.
  ChapterSettings settings{.tape = question.tape,
                           .capture_start = 0,
                           .end = {},
                           .format = {},
                           .offset_ms = 0,
                           .duration_ms = {},
                           .join_equal = question.join_equal};
  if (question.format) {
    const std::optional<ChapterFormat> format = ChapterFormatNamed(*question.format);
    if (!format) {
      return RefusedAnswer("--format " + Shown(*question.format) +
                           ": ffmetadata, mkv, vtt, text, csv or ogm is expected");
    }
    settings.format = *format;
  }
  if (question.capture_start) {
    const std::optional<U128> reading = OptionReading(*question.capture_start);
    if (!reading) return RefusedAnswer(NotAReading("--capture-start", *question.capture_start));
    settings.capture_start = *reading;
  }
  if (question.end) {
    const std::optional<U128> reading = OptionReading(*question.end);
    if (!reading) return RefusedAnswer(NotAReading("--end", *question.end));
    settings.end = *reading;
  }
  if (question.offset) {
    const std::optional<std::int64_t> offset = ReadOffset(*question.offset);
    if (!offset) {
      return RefusedAnswer("--offset " + Shown(*question.offset) + ": " + std::string(kOffsetForm));
    }
    settings.offset_ms = *offset;
  }
  if (question.duration) {
    const std::optional<std::int64_t> duration = ReadDuration(*question.duration);
    if (!duration) {
      return RefusedAnswer("--duration " + Shown(*question.duration) + ": " +
                           std::string(kDurationForm));
    }
    settings.duration_ms = *duration;
  }
  Spool spool;
  const std::string spool_name = "a temporary file in " + Shown(spool.Folder());
  // Asked before the list is touched, so that a spool that failed to open is refused without
  // reading any labels.
  if (spool.Error() != 0) return RefusedAnswer(FailureText(spool_name, spool.Error()));
  const std::string resolution = ResolutionLine(settings.tape);
  ChapterWriter writer(settings.format, resolution,
                       [&](std::string_view bytes) { spool.Write(bytes); });
  LabelReader labels([&](std::span<char> into) { return question.list.Read(into); });
  std::string past_the_end;
  // The first notes in full, the rest counted: a list of a million labels
  // past the capture's end keeps memory flat.
  constexpr std::size_t kMostNotes = 20;
  std::vector<LabelNote> notes;
  std::size_t more_notes = 0;
  const std::optional<LabelRefusal> refusal = EachChapter(
      labels, settings, [&](const Chapter& c) { writer.Add(c); },
      [&](LabelNote n) {
        // With 23 notes, 20 are kept and 3 counted, which ends as "3 more labels left out as
        // above"; with 21 it is "1 more label".
        if (notes.size() < kMostNotes) {
          notes.push_back(std::move(n));
        } else {
          ++more_notes;
        }
      },
      past_the_end);
  // A read that failed ended the list early: that, not what it read, is the fault.
  if (question.list.Error() != 0) {
    return RefusedAnswer(FailureText(question.list_name, question.list.Error()));
  }
  if (refusal) {
    const std::string where = refusal->line == 0 ? "" : ", line " + std::to_string(refusal->line);
    return RefusedAnswer(question.list_name + where + ": " + refusal->message);
  }
  writer.Finish();
  // The first use of `out`: each return above leaves it untouched.
  if (const int error = spool.CopyTo(out)) return RefusedAnswer(FailureText(spool_name, error));
  WholeAnswer answer{.out = "", .err = {}, .exit_status = 0};
  for (const LabelNote& n : notes) {
    answer.err.push_back(question.list_name + ", line " + std::to_string(n.line) + ": " +
                         n.message);
  }
  if (more_notes > 0) {
    answer.err.push_back(question.list_name + ": " + std::to_string(more_notes) + " more " +
                         (more_notes == 1 ? "label" : "labels") + " left out as above");
  }
  // A format that holds no comment has no place for the resolution line, so it is said on standard
  // error instead.
  if (!HoldsComment(settings.format)) answer.err.push_back(resolution);
  if (!past_the_end.empty()) answer.err.push_back(past_the_end);
  return answer;
}

}  // namespace quillmere
