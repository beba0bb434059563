#include "answers/chapters.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <utility>

#include "answers/clock_time.h"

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

// The tape's length in seconds, beyond which the built-in model refuses a
// reading; real tapes run on past their label, so a curve only notes it.
double LengthSeconds(const Tape& tape) { return TapeLength(tape) * 60.0; }
bool PastTheEnd(const Tape& tape, double seconds) {
  return !tape.curve && seconds > LengthSeconds(tape);
}

// A time in the capture as messages show it: one before its start with "-".
std::string CaptureTime(std::int64_t ms) {
  std::string text = ClockText(ms < 0 ? -ms : ms, ClockForm::kMilliseconds);
  if (ms < 0) text.insert(text.begin(), '-');  // not a sum: GCC 12 warns falsely about it
  return text;
}

// A title as a note names it, quoted: the label reader took only UTF-8
// with no control character but tabs and line ends, which become blanks;
// a long one is cut at a character's start.
std::string Titled(std::string_view title) {
  constexpr std::size_t kMostShown = 45;
  std::size_t cut = title.size();
  if (cut > kMostShown) {
    cut = kMostShown;
    while ((static_cast<unsigned char>(title[cut]) & 0xc0) == 0x80) --cut;
  }
  std::string shown = "\"";
  for (char c : title.substr(0, cut)) shown += c == '\t' || c == '\n' ? ' ' : c;
  return shown + (cut < title.size() ? "...\"" : "\"");
}

std::string Decimal(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", x);
  std::string s = text;
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

}  // namespace

std::optional<std::int64_t> ReadOffset(std::string_view text) {
  const bool minus = text.starts_with('-');
  const std::optional<std::int64_t> ms = ParseTimeMs(text.substr(minus ? 1 : 0));
  if (!ms) return std::nullopt;
  return minus ? -*ms : *ms;
}

std::optional<std::int64_t> ReadDuration(std::string_view text) {
  const std::optional<std::int64_t> ms = ParseTimeMs(text);
  if (!ms || *ms == 0) return std::nullopt;
  return ms;
}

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
                                        const std::function<void(LabelNote)>& note,
                                        std::string& past_the_end) {
  const Tape& tape = settings.tape;
  const std::optional<double> start = TimeAt(tape, settings.capture_start);
  if (!start) return LabelRefusal{0, "the capture start is past the curve's peak"};
  if (PastTheEnd(tape, *start))
    return LabelRefusal{0, "the capture start is past the tape's length"};
  // A moment of the tape as a time in the capture, which may lie before it.
  const auto in_capture = [&](double seconds) {
    return Elapsed(*start, seconds) + settings.offset_ms;
  };
  // The chapter before the one read last, its start as yet unclamped: its
  // end is the next one's start.
  std::optional<Chapter> held;
  int held_line = 0;
  // The label read last, kept or not: readings go forwards from it.
  struct Read {
    U128 reading = 0;
    int line = 0;
    std::int64_t ms = 0;
  };
  std::optional<Read> last;
  const auto emit = [&](std::int64_t end) {
    held->start_ms = std::max<std::int64_t>(held->start_ms, 0);
    held->end_ms = end;
    each(*held);
  };
  for (;;) {
    std::variant<std::optional<Label>, LabelRefusal> next = labels.Next();
    if (LabelRefusal* refusal = std::get_if<LabelRefusal>(&next)) return std::move(*refusal);
    std::optional<Label>& label = std::get<std::optional<Label>>(next);
    if (!label) break;
    const std::string reading = "reading " + CountText(label->reading);
    if (last && label->reading < last->reading) {
      return LabelRefusal{label->line,
                          reading + " comes before the one above it, " + CountText(last->reading)};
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
    const std::int64_t ms = in_capture(*time);
    const std::optional<Read> before = last;
    last = Read{label->reading, label->line, ms};
    if (settings.duration_ms && ms >= *settings.duration_ms) {
      note({label->line, reading + ", " + Titled(label->title) + ", is left out: it starts at " +
                             CaptureTime(ms) + ", at or past the capture's end at " +
                             CaptureTime(*settings.duration_ms)});
      continue;
    }
    // Below the duration, the label read before is the one held.
    if (before && before->ms == ms) {
      if (!settings.join_equal) {
        return LabelRefusal{label->line, reading + " starts at the same time as reading " +
                                             CountText(before->reading) + " on line " +
                                             std::to_string(before->line) + ", " + CaptureTime(ms) +
                                             ": give one of them another reading, or join their "
                                             "titles (--join-equal)"};
      }
      if (held->title.size() + label->title.size() + 3 > kMostLabelBytes) {
        return LabelRefusal{label->line,
                            "titles joined to more than 64 KiB (65,536 bytes): a list holds "
                            "shorter ones"};
      }
      held->title += " / " + label->title;
      continue;
    }
    if (held && ms <= 0) {
      note({held_line, "reading " + CountText(held->reading) + ", " + Titled(held->title) +
                           ", is left out: the capture begins after its programme"});
    } else if (held) {
      emit(ms);
    }
    held = Chapter{
        .reading = label->reading, .start_ms = ms, .end_ms = 0, .title = std::move(label->title)};
    held_line = label->line;
  }
  if (!held) {
    if (last) return LabelRefusal{0, "no label starts before the capture's end"};
    return LabelRefusal{0, "the label list holds no label"};
  }
  std::int64_t end = in_capture(LengthSeconds(tape));
  if (settings.end) {
    if (*settings.end < held->reading) {
      return LabelRefusal{held_line, "the end, reading " + CountText(*settings.end) +
                                         ", comes before this label's reading"};
    }
    const std::optional<double> at = TimeAt(tape, *settings.end);
    if (!at) return LabelRefusal{0, "the end is past the curve's peak"};
    if (PastTheEnd(tape, *at)) return LabelRefusal{0, "the end is past the tape's length"};
    end = in_capture(*at);
  } else {
    // On a curve the labels may run past the nominal length: the last
    // chapter then ends where it starts, unless --end says more.
    end = std::max(end, held->start_ms);
  }
  if (settings.duration_ms && (!settings.end || *settings.duration_ms < end)) {
    end = *settings.duration_ms;
  }
  if (end <= 0) {
    return LabelRefusal{0,
                        "the chapters end at " + CaptureTime(end) + ", before the capture begins"};
  }
  emit(end);
  return std::nullopt;
}

std::variant<ChapterFile, LabelRefusal> MakeChapterFile(std::string_view label_list,
                                                        const ChapterSettings& settings) {
  LabelReader labels(TextLabelSource(label_list));
  ChapterFile file;
  const std::optional<LabelRefusal> refusal = EachChapter(
      labels, settings, [&](const Chapter& c) { file.chapters.push_back(c); },
      [&](LabelNote n) { file.notes.push_back(std::move(n)); }, file.past_the_end);
  if (refusal) return *refusal;
  file.resolution = ResolutionLine(settings.tape);
  file.bytes = WriteChapterFile(file.chapters, settings.format, file.resolution);
  return file;
}

}  // namespace quillmere
