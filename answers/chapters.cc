#include "answers/chapters.h"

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

Single TimeAt(const Tape& tape, U128 reading) { return TimeBefore(tape, ValueOf(reading)); }

// From `from` to `to`, both model times of at most the tape's length:
// their difference and its product with 60000 are exact in a double.
std::int64_t Elapsed(Single from, double to) {
  return static_cast<std::int64_t>(
      std::floor((to - static_cast<double>(from.ToFloat())) * 60000.0 + 0.5));
}

std::string Decimal(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", x);
  std::string s = text;
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

}  // namespace

std::string ResolutionLine(const Tape& tape) {
  const Resolution resolution = ModelResolution(tape);
  return "times from the model, which counts whole blocks of 10 of its counter steps (" +
         Decimal(resolution.counter_steps) +
         " of this counter's): " + Decimal(resolution.first_seconds) +
         " s apart at the start of the tape, " + Decimal(resolution.last_seconds) + " s at its end";
}

std::optional<LabelRefusal> EachChapter(LabelReader& labels, const ChapterSettings& settings,
                                        const std::function<void(const Chapter&)>& each) {
  const Tape& tape = settings.tape;
  const Single length = FromWholeNumber(TapeLength(tape));
  const Single start = TimeAt(tape, settings.capture_start);
  if (start > length) return LabelRefusal{0, "the capture start is past the tape's length"};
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
    const Single time = TimeAt(tape, label->reading);
    if (time > length) {
      return LabelRefusal{label->line, reading + " is past the tape's length, " +
                                           std::to_string(TapeLength(tape)) + " minutes"};
    }
    const Chapter chapter{.reading = label->reading,
                          .start_ms = Elapsed(start, time.ToFloat()),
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
  double end_minutes = length.ToFloat();
  if (settings.end) {
    if (*settings.end < held->reading) {
      return LabelRefusal{held_line, "the end, reading " + CountText(*settings.end) +
                                         ", comes before this label's reading"};
    }
    const Single end = TimeAt(tape, *settings.end);
    if (end > length) return LabelRefusal{0, "the end is past the tape's length"};
    end_minutes = end.ToFloat();
  }
  held->end_ms = Elapsed(start, end_minutes);
  each(*held);
  return std::nullopt;
}

std::variant<ChapterFile, LabelRefusal> MakeChapterFile(std::string_view label_list,
                                                        const ChapterSettings& settings) {
  LabelReader labels(TextLabelSource(label_list));
  ChapterFile file;
  const std::optional<LabelRefusal> refusal =
      EachChapter(labels, settings, [&](const Chapter& c) { file.chapters.push_back(c); });
  if (refusal) return *refusal;
  file.resolution = ResolutionLine(settings.tape);
  file.bytes = WriteChapterFile(file.chapters, settings.format, file.resolution);
  return file;
}

}  // namespace quillmere
