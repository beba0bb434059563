#include "answers/chapters.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <utility>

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

// The tape's length in seconds, beyond which the built-in model refuses a
// reading; real tapes run on past their label, so a curve only notes it.
double LengthSeconds(const Tape& tape) { return TapeLength(tape) * 60.0; }
bool PastTheEnd(const Tape& tape, double seconds) {
  return !tape.curve && seconds > LengthSeconds(tape);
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

std::optional<LabelRefusal> EachChapter(LabelReader& labels, const ChapterSettings& settings,
                                        const std::function<void(const Chapter&)>& each,
                                        std::string& past_the_end) {
  const Tape& tape = settings.tape;
  const std::optional<double> start = TimeAt(tape, settings.capture_start);
  if (!start) return LabelRefusal{0, "the capture start is past the curve's peak"};
  if (PastTheEnd(tape, *start))
    return LabelRefusal{0, "the capture start is past the tape's length"};
  // The chapter before the one read last: its end is the next one's start.
  std::optional<Chapter> held;
  int held_line = 0;
  for (;;) {
    std::variant<std::optional<Label>, LabelRefusal> next = labels.Next();
    if (LabelRefusal* refusal = std::get_if<LabelRefusal>(&next)) return std::move(*refusal);
    std::optional<Label>& label = std::get<std::optional<Label>>(next);
    if (!label) break;
    const std::string reading = "reading " + CountText(label->reading);
    if (held && label->reading < held->reading) {
      return LabelRefusal{label->line,
                          reading + " comes before the one above it, " + CountText(held->reading)};
    }
    if (label->reading < settings.capture_start) {
      return LabelRefusal{label->line, reading + " comes before the capture start, " +
                                           CountText(settings.capture_start)};
    }
    const std::optional<double> time = TimeAt(tape, label->reading);
    if (!time) return LabelRefusal{label->line, reading + " is past the curve's peak"};
    if (PastTheEnd(tape, *time)) {
      return LabelRefusal{label->line, reading + " is past the tape's length, " +
                                           std::to_string(TapeLength(tape)) + " minutes"};
    }
    if (*time > LengthSeconds(tape) && past_the_end.empty()) {
      past_the_end = reading + " lies past the tape's nominal length, " +
                     std::to_string(TapeLength(tape)) + " minutes";
    }
    const Chapter chapter{.reading = label->reading,
                          .start_ms = Elapsed(*start, *time),
                          .end_ms = 0,
                          .title = std::move(label->title)};
    if (held) {
      held->end_ms = chapter.start_ms;
      each(*held);
    }
    held = chapter;
    held_line = label->line;
  }
  if (!held) return LabelRefusal{0, "the label list holds no label"};
  double end_seconds = LengthSeconds(tape);
  if (settings.end) {
    if (*settings.end < held->reading) {
      return LabelRefusal{held_line, "the end, reading " + CountText(*settings.end) +
                                         ", comes before this label's reading"};
    }
    const std::optional<double> end = TimeAt(tape, *settings.end);
    if (!end) return LabelRefusal{0, "the end is past the curve's peak"};
    if (PastTheEnd(tape, *end)) return LabelRefusal{0, "the end is past the tape's length"};
    end_seconds = *end;
  }
  // On a curve the labels may run past the nominal length: the last chapter
  // then ends where it starts, unless --end says more.
  held->end_ms = std::max(held->start_ms, Elapsed(*start, end_seconds));
  each(*held);
  return std::nullopt;
}

std::variant<ChapterFile, LabelRefusal> MakeChapterFile(std::string_view label_list,
                                                        const ChapterSettings& settings) {
  LabelReader labels(TextLabelSource(label_list));
  ChapterFile file;
  const std::optional<LabelRefusal> refusal = EachChapter(
      labels, settings, [&](const Chapter& c) { file.chapters.push_back(c); }, file.past_the_end);
  if (refusal) return *refusal;
  file.resolution = ResolutionLine(settings.tape);
  file.bytes = WriteChapterFile(file.chapters, settings.format, file.resolution);
  return file;
}

}  // namespace quillmere
