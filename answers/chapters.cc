#include "answers/chapters.h"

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

struct Checked {
  std::optional<LabelRefusal> refusal;
  Single start;
  double end_minutes = 0;
};

// The capture start and the end, against the tape and the labels.
Checked CheckEnds(const ChapterSettings& settings, const std::vector<Label>& labels) {
  const Tape& tape = settings.tape;
  const Single length = FromWholeNumber(TapeLength(tape));
  Checked checked{.refusal = {},
                  .start = TimeAt(tape, settings.capture_start),
                  .end_minutes = length.ToFloat()};
  auto refuse = [&](int line, std::string message) {
    checked.refusal = LabelRefusal{line, std::move(message)};
    return checked;
  };
  if (labels.empty()) return refuse(0, "the label list holds no label");
  if (checked.start > length) return refuse(0, "the capture start is past the tape's length");
  if (settings.end) {
    const Label& last = labels.back();
    if (*settings.end < last.reading) {
      return refuse(last.line, "the end, reading " + CountText(*settings.end) +
                                   ", comes before this label's reading");
    }
    const Single end = TimeAt(tape, *settings.end);
    if (end > length) return refuse(0, "the end is past the tape's length");
    checked.end_minutes = end.ToFloat();
  }
  return checked;
}

}  // namespace

std::string ResolutionLine(const Tape& tape) {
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
  const Single length = FromWholeNumber(TapeLength(tape));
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
    const Single time = TimeAt(tape, label.reading);
    if (time > length) {
      return LabelRefusal{label.line, reading + " is past the tape's length, " +
                                          std::to_string(TapeLength(tape)) + " minutes"};
    }
    file.chapters.push_back({.reading = label.reading,
                             .start_ms = Elapsed(ends.start, time.ToFloat()),
                             .end_ms = 0,
                             .title = label.title});
  }
  for (std::size_t i = 0; i + 1 < file.chapters.size(); ++i) {
    file.chapters[i].end_ms = file.chapters[i + 1].start_ms;
  }
  file.chapters.back().end_ms = Elapsed(ends.start, ends.end_minutes);
  file.resolution = ResolutionLine(tape);
  file.bytes = WriteChapterFile(file.chapters, settings.format, file.resolution);
  return file;
}

}  // namespace quillmere
