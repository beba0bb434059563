#include "cli/recorder_answers.h"

#include <sstream>

#include "answers/chapters.h"
#include "answers/clock_time.h"
#include "answers/hour_fit.h"
#include "answers/shown.h"
#include "cli/spool.h"

namespace quillmere {

namespace {

WholeAnswer RefusedAnswer(std::string message) { return {"", {std::move(message)}, 2}; }

// Tenths of a second with their sign: "+6.6", "-0.4", "0.0".
std::string Tenths(std::int64_t tenths) {
  const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
  std::string text = tenths > 0 ? "+" : tenths < 0 ? "-" : "";
  return text + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string MinutesText(std::int64_t minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

void PrintFit(const Tape& tape, const HourFit& fit, TableForm form, std::ostream& out) {
  const std::string hour = CountText(fit.hour);
  const bool csv = form == TableForm::kCsv;
  std::vector<Column> columns = {{"reading"}, {"known"}, {"model"}, {"difference"}};
  if (csv) columns.insert(columns.begin(), Column{"hour"});
  TablePrinter table(form,
                     {columns, std::string(TapeTypeLabel(tape.type)) + " at " +
                                   std::string(SpeedLabel(tape.speed)) + ": -H " + hour +
                                   " fits best; differences in seconds"},
                     out);
  for (const FitRow& row : fit.rows) {
    std::vector<std::string> fields = {
        CountText(row.reading), ClockText(row.known_ms, ClockForm::kSeconds),
        ClockText(row.model_ms, ClockForm::kSeconds), Tenths(row.difference_tenths)};
    if (csv) fields.insert(fields.begin(), hour);
    table.Row(std::move(fields));
  }
  table.Finish();
  if (csv) return;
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

}  // namespace

WholeAnswer AnswerCalibration(TapeType t, Speed s, std::span<const std::string> points,
                              TableForm form) {
  std::vector<KnownPoint> known;
  for (const std::string& point : points) {
    if (known.size() == kMostKnownPoints) {
      return RefusedAnswer("--calibrate " + Shown(point) + ": more than 10,000 known points");
    }
    std::variant<KnownPoint, std::string> read = ReadKnownPoint(point);
    if (const std::string* refusal = std::get_if<std::string>(&read)) {
      return RefusedAnswer("--calibrate " + Shown(point) + ": " + *refusal);
    }
    known.push_back(std::get<KnownPoint>(read));
  }
  std::variant<HourFit, std::string> fitted = FitHour(t, s, known, MostHourReading(t, s));
  if (const std::string* refusal = std::get_if<std::string>(&fitted)) {
    return RefusedAnswer("--calibrate: " + *refusal);
  }
  const HourFit& fit = std::get<HourFit>(fitted);
  const Tape tape{.type = t, .speed = s, .calibration = {}};
  WholeAnswer answer;
  std::ostringstream out;
  PrintFit(tape, fit, form, out);
  answer.out = out.str();
  if (fit.extrapolated) {
    answer.err.push_back(
        "every known time is below half the tape's length: answers beyond them are "
        "extrapolated");
  }
  return answer;
}

WholeAnswer AnswerChapters(const ChapterQuestion& question, std::ostream& out) {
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
  if (spool.Error() != 0) return RefusedAnswer(FailureText("a temporary file", spool.Error()));
  const std::string resolution = ResolutionLine(settings.tape);
  ChapterWriter writer(settings.format, resolution,
                       [&](std::string_view bytes) { spool.Write(bytes); });
  LabelReader labels([&](std::span<char> into) { return question.list.Read(into); });
  // The first notes in full, the rest counted: a list of a million labels
  // past the capture's end keeps memory flat.
  constexpr std::size_t kMostNotes = 20;
  std::vector<LabelNote> notes;
  std::size_t more_notes = 0;
  const std::optional<LabelRefusal> refusal = EachChapter(
      labels, settings, [&](const Chapter& c) { writer.Add(c); },
      [&](LabelNote n) {
        if (notes.size() < kMostNotes) {
          notes.push_back(std::move(n));
        } else {
          ++more_notes;
        }
      });
  // A read that failed ended the list early: that, not what it read, is the fault.
  if (question.list.Error() != 0) {
    return RefusedAnswer(FailureText(question.list_name, question.list.Error()));
  }
  if (refusal) {
    const std::string where = refusal->line == 0 ? "" : ", line " + std::to_string(refusal->line);
    return RefusedAnswer(question.list_name + where + ": " + refusal->message);
  }
  writer.Finish();
  if (const int error = spool.CopyTo(out))
    return RefusedAnswer(FailureText("a temporary file", error));
  WholeAnswer answer{.out = "", .err = {}, .exit_status = 0};
  for (const LabelNote& n : notes) {
    answer.err.push_back(question.list_name + ", line " + std::to_string(n.line) + ": " +
                         n.message);
  }
  if (more_notes > 0) {
    answer.err.push_back(question.list_name + ": " + std::to_string(more_notes) + " more " +
                         (more_notes == 1 ? "label" : "labels") + " left out as above");
  }
  if (!HoldsComment(settings.format)) answer.err.push_back(resolution);
  return answer;
}

}  // namespace quillmere
