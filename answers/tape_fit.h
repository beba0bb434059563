// TapeFit: a tape fitted to the times a user knows at some readings, before a question is
// answered: the built-in model's one-hour reading, or a curve of the recorder's own.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "answers/hour_fit.h"
#include "model/tape.h"

namespace quillmere {

// The most known points one fit takes: kMostKnownPoints (answers/hour_fit.h).

// A tape's name as the command line and the page take it: T-n (NTSC) or E-n
// (PAL), n the minutes at SP from 10 to 600, in either case; also the
// screens' 60 and 120. nullopt for any other text.
struct TapeNamed {
  int sp_minutes = 0;
  bool pal = false;
};
std::optional<TapeNamed> ReadTapeName(std::string_view text);

// A speed (of -s, of --then after its reading, or of the page's speed
// change): SP, EP, LP, SLP in any case, "EP or LP", or the screens' 2, 4, 6;
// `pal` refuses SLP. A refusal starts with `named`, the field as typed.
std::variant<Speed, std::string> ReadSpeed(std::string_view text, const std::string& named,
                                           bool pal);

// Whether the built-in model serves the tape so named: T-60 and T-120.
bool HasBuiltInModel(TapeNamed name);

// What to fit: `tape` holds the name, the speed, the speed changes and, for
// the built-in model, the calibration to use without points. The points are
// fitted by the built-in model's one-hour reading where the tape has one
// and no curve is asked for, otherwise by a curve.
struct TapeRequest {
  Tape tape;
  std::span<const KnownPoint> points;
  bool curve = false;
};

struct FittedTape {
  Tape tape;
  std::string summary;  // one line: which fit, from how many points, how close; empty without
};

// The tape to answer with, or a refusal saying why there is none: a tape
// without the built-in model and no points, points a fit refuses.
std::variant<FittedTape, std::string> FitTape(const TapeRequest& request);

// The curve's fit of known points, as --calibrate reports it.
struct CurveReport {
  FittedCurve curve;
  std::vector<FitRow> rows;  // in the points' order; model_ms is the curve's time
  double rms_seconds = 0;
  // With three points or more: the most the whole minutes move, with each
  // point left out in turn, at the highest known reading and at the tape's
  // end (where a reading reaches it; else 0 and no change).
  bool spread = false;
  U128 top_reading = 0, end_reading = 0;
  std::int64_t top_change = 0, end_change = 0;
  int unanswered = 0;         // the refits that gave no answer there
  bool extrapolated = false;  // every known time below half the tape's length
};
// `tape` holds the curve FitTape fitted to `points`.
CurveReport ReportCurve(const Tape& tape, std::span<const KnownPoint> points);

// a and b as the reports print them: nine significant digits.
std::string CurveNumber(double x);

}  // namespace quillmere
