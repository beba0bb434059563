/*
 * Turns the tape names, speeds and known points a user types into a tape ready to answer with.
 * FitTape works on its own copy of the requested tape and stores in it either a calibration, from
 * the one-hour reading FitHour finds, or a curve from FitCurve, with a summary line that compares
 * the two where both apply. ReportCurve needs that curve already in the tape and measures it
 * against the points, row by row and then with points left out. Both pass the points through
 * Times, so the fit and its report work from the same numbers.
 */
#include "answers/tape_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "answers/answers.h"

namespace quillmere {

namespace {

constexpr int kFewestMinutes = 10, kMostMinutes = 600;

std::string Seconds(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", x);
  return text;
}

std::string PointsText(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " known point" : " known points");
}

// The points as a curve takes them: each reading at the value the answers
// give it, each time in seconds.
std::vector<KnownTime> Times(std::span<const KnownPoint> points) {
  std::vector<KnownTime> times;
  for (const KnownPoint& p : points) {
    const std::optional<Single> value = ReadingValue(p.reading);
    assert(value.has_value());  // ReadKnownPoint took only readings the screens take
    // The milliseconds are summed as integers and divided once: 62 s and 500 ms give 62500 / 1000
    // = 62.5.
    times.push_back({.reading = value.value_or(Single()).ToFloat(),
                     .seconds = static_cast<double>(p.seconds * 1000 + p.milliseconds) / 1000});
  }
  return times;
}

std::string CurveRefusalText(CurveRefusal refusal) {
  if (refusal == CurveRefusal::kTooFewReadings) {
    return "a curve needs known points at two different readings or more";
  }
  return "these known points give a curve that does not rise over their readings: check them";
}

std::string NeedsPoints(const Tape& tape) {
  return TapeName(tape) +
         " has no built-in model: give two known points or more, -k READING=TIME "
         "(or --known-from FILE), and a curve is fitted to them";
}

}  // namespace

std::optional<TapeNamed> ReadTapeName(std::string_view text) {
  TapeNamed name;
  // More than two characters are needed, so a bare "T-" keeps its prefix and is refused below at
  // its first non-digit.
  if (text.size() > 2 && text[1] == '-') {
    const char system = text[0];
    if (system == 'E' || system == 'e') {
      name.pal = true;
    } else if (system != 'T' && system != 't') {
      return std::nullopt;
    }
    text.remove_prefix(2);
  }
  // Nine digits at most keep n under 1,000,000,000, which a 32-bit long holds. Leading zeros pass,
  // so "T-0060" is 60 minutes.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < kFewestMinutes || n > kMostMinutes) return std::nullopt;
  name.sp_minutes = static_cast<int>(n);
  return name;
}

std::variant<Speed, std::string> ReadSpeed(std::string_view text, const std::string& named,
                                           bool pal) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::optional<Speed> speed;
  if (lower == "sp") speed = Speed::kSP;
  if (lower == "ep" || lower == "lp" || lower == "ep or lp") speed = Speed::kEPorLP;
  if (lower == "slp") speed = Speed::kSLP;
  // A number is tried only when no word matched.
  const std::optional<Reading> v = speed ? std::nullopt : ParseReading(text);
  if (v) speed = SpeedNamed(v->value);
  if (!speed) return named + ": a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected";
  // Tested once words and numbers have both become a Speed, so SLP is refused for an E- tape
  // however it was typed.
  if (pal && *speed == Speed::kSLP) return named + ": an E- tape has SP and LP, no SLP";
  return *speed;
}

bool HasBuiltInModel(TapeNamed name) {
  return !name.pal && (name.sp_minutes == 60 || name.sp_minutes == 120);
}

std::string CurveNumber(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

std::variant<FittedTape, std::string> FitTape(const TapeRequest& request) {
  FittedTape fitted{.tape = request.tape, .summary = {}};
  Tape& tape = fitted.tape;
  // An sp_minutes of 0 selects the built-in model; a tape that carries its own length can only be
  // answered by a curve.
  const bool built_in = tape.sp_minutes == 0;
  if (request.points.empty()) {
    if (!built_in) return NeedsPoints(tape);
    return fitted;
  }
  const std::vector<KnownTime> times = Times(request.points);
  // Fitted even when the built-in model will answer, because the summary quotes the curve's
  // difference too. In that case a refused curve only changes the wording and does not fail the
  // request.
  const auto curve = FitCurve(times, SpeedsOf(tape));
  const std::string from = " to " + PointsText(request.points.size());
  if (built_in) {
    std::variant<HourFit, std::string> hour =
        FitHour(tape.type, tape.speed, request.points, MostHourReading(tape.type, tape.speed),
                tape.changes);
    if (!request.curve) {
      if (const std::string* refusal = std::get_if<std::string>(&hour)) return *refusal;
      const HourFit& fit = std::get<HourFit>(hour);
      const std::optional<Single> h = ReadingValue(fit.hour);
      assert(h.has_value());  // the hour prompt's digits are far below 2^127
      tape.calibration = Calibrate(tape.type, tape.speed, h.value_or(Single()));
      fitted.summary = "fitted -H " + CountText(fit.hour) + from +
                       ": root-mean-square difference " + Seconds(fit.rms_seconds) + " s";
      if (const FittedCurve* c = std::get_if<FittedCurve>(&curve)) {
        fitted.summary += "; a curve (--curve) gives " +
                          Seconds(CurveRootMeanSquare(*c, times, SpeedsOf(tape))) + " s";
      } else {
        fitted.summary += "; no curve (--curve) fits them";
      }
      return fitted;
    }
    // With a curve asked for, the one-hour fit is just a comparison: if it was refused, the
    // summary leaves it out. The text starts with a semicolon because it becomes the tail of the
    // curve's summary.
    if (const HourFit* fit = std::get_if<HourFit>(&hour)) {
      fitted.summary = "; the built-in model's best, -H " + CountText(fit->hour) + ", gives " +
                       Seconds(fit->rms_seconds) + " s";
    }
  }
  if (const CurveRefusal* refusal = std::get_if<CurveRefusal>(&curve)) {
    return CurveRefusalText(*refusal);
  }
  tape.curve = std::get<FittedCurve>(curve);
  // The old summary, either empty or the comparison tail, is read on the right before the
  // assignment replaces it.
  fitted.summary =
      "fitted a curve" + from + ", t = a C + b C^2 with a = " + CurveNumber(tape.curve->a) +
      " s, b = " + CurveNumber(tape.curve->b) + " s: root-mean-square difference " +
      Seconds(CurveRootMeanSquare(*tape.curve, times, SpeedsOf(tape))) + " s" + fitted.summary;
  return fitted;
}

CurveReport ReportCurve(const Tape& tape, std::span<const KnownPoint> points) {
  assert(tape.curve.has_value());
  const FittedCurve& curve = *tape.curve;
  const Speeds speeds = SpeedsOf(tape);
  const std::vector<KnownTime> times = Times(points);
  CurveReport report;
  report.curve = curve;
  const std::int64_t length_ms = std::int64_t{TapeLength(tape)} * 60000;
  // Holds until one known time reaches half the tape's length: on a 120-minute tape, 7,200,000 ms,
  // a point at 3,600,000 ms clears it.
  report.extrapolated = true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double seconds = CurveSeconds(curve, times[i].reading, speeds);
    const std::int64_t known_ms = points[i].seconds * 1000 + points[i].milliseconds;
    // A curve time below zero is shown as 0, but the difference is taken from the unclamped value.
    // Adding 0.5 before floor rounds to the nearest tenth with halves going up: 0.25 s gives 3,
    // and -0.25 s gives -2.
    report.rows.push_back({.reading = points[i].reading,
                           .known_ms = known_ms,
                           .model_ms = CurveMilliseconds(std::max(seconds, 0.0)),
                           .difference_tenths = static_cast<std::int64_t>(
                               std::floor((seconds - times[i].seconds) * 10 + 0.5))});
    report.top_reading = std::max(report.top_reading, points[i].reading);
    if (2 * known_ms >= length_ms) report.extrapolated = false;
  }
  report.rms_seconds = CurveRootMeanSquare(curve, times, speeds);
  // Leaving one of two points out would leave a single reading, and a curve needs two different
  // ones.
  if (points.size() < 3) return report;
  report.spread = true;
  // The order matters: most_change is read back by the same positions, 0 for the highest known
  // reading and 1 for the tape's end, which is present only when a reading reaches it.
  std::vector<double> readings = {ReadingValue(report.top_reading).value_or(Single()).ToFloat()};
  const std::optional<U128> end = FirstReadingReaching(tape, static_cast<U128>(TapeLength(tape)));
  if (end) {
    report.end_reading = *end;
    readings.push_back(ReadingValue(*end).value_or(Single()).ToFloat());
  }
  const CurveSpread spread = CurveSpreadLeavingOneOut(times, speeds, curve, readings);
  report.top_change = static_cast<std::int64_t>(spread.most_change[0]);
  if (end) report.end_change = static_cast<std::int64_t>(spread.most_change[1]);
  report.unanswered = spread.unanswered;
  return report;
}

}  // namespace quillmere
