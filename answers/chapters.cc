#include "answers/chapters.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace quillmere {

namespace {

Single ValueOf(U128 reading) {
  const std::optional<Single> value = ReadingValue(reading);
  assert(value.has_value());  // the label reader and the caller take only such readings
  return value.value_or(Single());
}

// A reading's time in seconds, on either kind of tape; nullopt past a
// curve's peak.
std::optional<double> TimeAt(const Tape& tape, U128 reading) {
  const Single value = ValueOf(reading);
  if (!Answers(tape, value)) return std::nullopt;
  return SecondsBefore(tape, value);
}

// From `from` to `to` seconds, to the millisecond, halves up. The model's
// times are 60 times a Single of at most the tape's length: their
// difference is exact, and so the one rounding is the product's.
std::int64_t Elapsed(double from, double to) {
  return static_cast<std::int64_t>(std::floor((to - from) * 1000.0 + 0.5));
}

std::string Decimal(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", x);
  std::string s = text;
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

struct Checked {
  std::optional<LabelRefusal> refusal;
  double start = 0;        // seconds
  double end_seconds = 0;  // the last chapter's end
};

// The tape's length in seconds, beyond which the built-in model refuses a
// reading; real tapes run on past their label, so a curve only notes it.
double LengthSeconds(const Tape& tape) { return TapeLength(tape) * 60.0; }
bool PastTheEnd(const Tape& tape, double seconds) {
  return !tape.curve && seconds > LengthSeconds(tape);
}

// The capture start and the end, against the tape and the labels.
Checked CheckEnds(const ChapterSettings& settings, const std::vector<Label>& labels) {
  const Tape& tape = settings.tape;
  const std::optional<double> start = TimeAt(tape, settings.capture_start);
  Checked checked{.refusal = {}, .start = start.value_or(0), .end_seconds = LengthSeconds(tape)};
  auto refuse = [&](int line, std::string message) {
    checked.refusal = LabelRefusal{line, std::move(message)};
    return checked;
  };
  if (labels.empty()) return refuse(0, "the label list holds no label");
  if (!start) return refuse(0, "the capture start is past the curve's peak");
  if (PastTheEnd(tape, checked.start)) {
    return refuse(0, "the capture start is past the tape's length");
  }
  if (settings.end) {
    const Label& last = labels.back();
    if (*settings.end < last.reading) {
      return refuse(last.line, "the end, reading " + CountText(*settings.end) +
                                   ", comes before this label's reading");
    }
    const std::optional<double> end = TimeAt(tape, *settings.end);
    if (!end) return refuse(0, "the end is past the curve's peak");
    if (PastTheEnd(tape, *end)) return refuse(0, "the end is past the tape's length");
    checked.end_seconds = *end;
  }
  return checked;
}

}  // namespace

std::string ResolutionLine(const Tape& tape) {
  if (tape.curve) {
    return "times from this recorder's own curve, fitted to known points, to the millisecond";
  }
  const Resolution resolution = ModelResolution(tape);
  return "times from the model, which counts whole blocks of 10 of its counter steps (" +
         Decimal(resolution.counter_steps) +
         " of this counter's): " + Decimal(resolution.first_seconds) +
         " s apart at the start of the tape, " + Decimal(resolution.last_seconds) + " s at its end";
}

std::variant<ChapterFile, LabelRefusal> MakeChapterFile(std::string_view label_list,
                                                        const ChapterSettings& settings) {
  std::variant<std::vector<Label>, LabelRefusal> read = ReadLabelList(label_list);
  if (LabelRefusal* refusal = std::get_if<LabelRefusal>(&read)) return *refusal;
  const std::vector<Label>& labels = std::get<std::vector<Label>>(read);
  const Checked ends = CheckEnds(settings, labels);
  if (ends.refusal) return *ends.refusal;
  const Tape& tape = settings.tape;
  ChapterFile file;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Label& label = labels[i];
    const std::string reading = "reading " + CountText(label.reading);
    if (i > 0 && label.reading < labels[i - 1].reading) {
      return LabelRefusal{label.line, reading + " comes before the one above it, " +
                                          CountText(labels[i - 1].reading)};
    }
    if (label.reading < settings.capture_start) {
      return LabelRefusal{label.line, reading + " comes before the capture start, " +
                                          CountText(settings.capture_start)};
    }
    const std::optional<double> time = TimeAt(tape, label.reading);
    if (!time) return LabelRefusal{label.line, reading + " is past the curve's peak"};
    if (PastTheEnd(tape, *time)) {
      return LabelRefusal{label.line, reading + " is past the tape's length, " +
                                          std::to_string(TapeLength(tape)) + " minutes"};
    }
    if (*time > LengthSeconds(tape) && file.past_the_end.empty()) {
      file.past_the_end = reading + " lies past the tape's nominal length, " +
                          std::to_string(TapeLength(tape)) + " minutes";
    }
    file.chapters.push_back({.reading = label.reading,
                             .start_ms = Elapsed(ends.start, *time),
                             .end_ms = 0,
                             .title = label.title});
  }
  for (std::size_t i = 0; i + 1 < file.chapters.size(); ++i) {
    file.chapters[i].end_ms = file.chapters[i + 1].start_ms;
  }
  // On a curve the labels may run past the nominal length: the last chapter
  // then ends where it starts, unless --end says more.
  file.chapters.back().end_ms =
      std::max(file.chapters.back().start_ms, Elapsed(ends.start, ends.end_seconds));
  file.resolution = ResolutionLine(tape);
  file.bytes = WriteChapterFile(file.chapters, settings.format, file.resolution);
  return file;
}

}  // namespace quillmere
