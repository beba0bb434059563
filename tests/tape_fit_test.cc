/*
 * Checks how a tape's name is read and how known counter readings with their times are turned into
 * a tape that answers questions. A name gives minutes at SP and a PAL flag, and these decide
 * whether the built-in model applies. FitTape then returns either a refusal as text or a fitted
 * tape with a summary, and the tests look at which one is held before taking it out. The last test
 * runs fitted tapes through the answer functions and folds the resulting bits into one digest.
 */
#include "answers/tape_fit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "answers/answers.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

TEST(TapeFit, ReadsTheTapesNames) {
  struct Case {
    std::string_view text;
    // Empty means the text must be refused; pal is then not compared.
    std::optional<int> minutes;
    bool pal = false;
  };
  const Case cases[] = {
      {"T-180", 180},
      {"t-160", 160},
      {"E-240", 240, true},
      {"e-300", 300, true},
      {"T-10", 10},
      {"T-600", 600},
      {"120", 120},
      {"T-9", {}},
      {"T-601", {}},
      {"E-", {}},
      {"X-180", {}},
      {"T-18O", {}},
      {"T-1800000000", {}},  // past any tape, and past an int's
                             // digits
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::optional<TapeNamed> name = ReadTapeName(c.text);
    ASSERT_EQ(name.has_value(), c.minutes.has_value()) << c.text;
    if (!name) continue;
    EXPECT_EQ(name->sp_minutes, *c.minutes) << c.text;
    EXPECT_EQ(name->pal, c.pal) << c.text;
  }
  EXPECT_TRUE(HasBuiltInModel({.sp_minutes = 60, .pal = false}));
  EXPECT_TRUE(HasBuiltInModel({.sp_minutes = 120, .pal = false}));
  EXPECT_FALSE(HasBuiltInModel({.sp_minutes = 120, .pal = true}));  // an E-120 has another hub
  EXPECT_FALSE(HasBuiltInModel({.sp_minutes = 180, .pal = false}));
}

// Leaves calibration, curve and speed changes at their defaults, so a test sets those it needs
// afterwards.
Tape Named(int minutes, bool pal, Speed s = kSP) {
  Tape tape;
  tape.speed = s;
  tape.sp_minutes = minutes;
  tape.pal = pal;
  return tape;
}

TEST(TapeFit, ATapeWithoutTheModelNeedsPointsAndGetsACurve) {
  const Tape t180 = Named(180, false);
  const auto refused = FitTape({.tape = t180, .points = {}, .curve = false});
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "T-180 has no built-in model: give two known points or more, -k READING=TIME (or "
            "--known-from FILE), and a curve is fitted to them");
  // Two points fix the curve exactly: t = 0.75 C + C^2 / 16000.
  const std::vector<KnownPoint> two = {{1000, 812, 500}, {4000, 4000, 0}};
  // A curve comes back although curve is false, because a T-180 has no built-in model to fall back
  // on.
  const auto fitted = FitTape({.tape = t180, .points = two, .curve = false});
  ASSERT_TRUE(std::holds_alternative<FittedTape>(fitted));
  const Tape& tape = std::get<FittedTape>(fitted).tape;
  ASSERT_TRUE(tape.curve.has_value());
  EXPECT_NEAR(tape.curve->a, 0.75, 1e-12);
  // The tolerance is far smaller than the one for a because b itself is only 0.0000625; relative
  // to their values the two are about equally strict.
  EXPECT_NEAR(tape.curve->b, 1.0 / 16000, 1e-16);
  EXPECT_EQ(TapeName(tape), "T-180");
  EXPECT_EQ(TapeLength(tape), 180);
  // Length is the SP minutes times the speed's ratio: 180 x 3 at SLP, and 240 x 2 at EP below.
  EXPECT_EQ(TapeLength(Named(180, false, kSLP)), 540);
  EXPECT_EQ(TapeLength(Named(240, true, kEP)), 480);
  // The curve gives 4000 seconds here, which is 66.67 minutes and rounds to 67.
  EXPECT_EQ(MinutesBefore(tape, Single::FromFloat(4000)), Single::FromFloat(67));
}

TEST(TapeFit, TheBuiltInModelsTapesFitTheHourAndSayTheCurvesToo) {
  const Tape t120 = BuiltInTape(kT120, kSP, Calibrate(kT120, kSP, Single()));
  const std::vector<KnownPoint> points = {{1000, 740}, {3300, 3340}, {5000, 6090}};
  const auto by_hour = FitTape({.tape = t120, .points = points, .curve = false});
  ASSERT_TRUE(std::holds_alternative<FittedTape>(by_hour));
  const FittedTape& hour = std::get<FittedTape>(by_hour);
  EXPECT_FALSE(hour.tape.curve.has_value());
  EXPECT_EQ(hour.tape.calibration, Calibrate(kT120, kSP, Single::FromFloat(3479)));
  EXPECT_EQ(hour.summary,
            "fitted -H 3479 to 3 known points: root-mean-square difference 5.5 s; a curve "
            "(--curve) gives 2.9 s");
  const auto by_curve = FitTape({.tape = t120, .points = points, .curve = true});
  ASSERT_TRUE(std::holds_alternative<FittedTape>(by_curve));
  // The same points with curve set swap the roles: the curve is now the result and the hour fit
  // the comparison. Only the end of the summary is compared.
  EXPECT_TRUE(std::get<FittedTape>(by_curve).tape.curve.has_value());
  EXPECT_TRUE(std::get<FittedTape>(by_curve).summary.ends_with(
      "root-mean-square difference 2.9 s; the built-in model's best, -H 3479, gives 5.5 s"));
  // No points: the tape as it came, -H or the table value.
  const auto none = FitTape({.tape = t120, .points = {}, .curve = false});
  ASSERT_TRUE(std::holds_alternative<FittedTape>(none));
  EXPECT_EQ(std::get<FittedTape>(none).tape, t120);
  EXPECT_EQ(std::get<FittedTape>(none).summary, "");
}

// The answers on a curve, through the tape, give the same bits on every
// processor: a digest of them, recorded on amd64, which `make test-arm64`
// checks under emulation.
TEST(TapeFit, SameAnswersOnEveryProcessor) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  // Takes eight bytes, lowest first, whatever the machine's byte order. Each step depends on the
  // one before, so reordering, adding or dropping a call changes the digest.
  auto add = [&](std::uint64_t bits) {
    for (int i = 0; i < 8; ++i, bits >>= 8) hash = (hash ^ (bits & 0xFF)) * 0x100000001B3u;
  };
  // The third number is milliseconds, so 2201, 300 is 2201.3 seconds. The readings are
  // deliberately not in ascending order.
  const std::vector<KnownPoint> points = {
      {1200, 940}, {4000, 4025}, {7100, 8690}, {2500, 2201, 300}, {5900, 6400, 999}};
  for (const std::vector<SpeedChange>& changes :
       {std::vector<SpeedChange>{}, std::vector<SpeedChange>{{2890, kEP}},
        std::vector<SpeedChange>{{2000, kSLP}, {6000, kSP}}}) {
    Tape tape = Named(180, false);
    tape.changes = changes;
    const auto fitted = FitTape({.tape = tape, .points = points, .curve = false});
    ASSERT_TRUE(std::holds_alternative<FittedTape>(fitted));
    // Refers into fitted, which must stay alive while t is used.
    const Tape& t = std::get<FittedTape>(fitted).tape;
    add(std::bit_cast<std::uint64_t>(t.curve->a));
    add(std::bit_cast<std::uint64_t>(t.curve->b));
    add(static_cast<std::uint64_t>(TapeLength(t)));
    for (float c = 0; c < 12000; c += 37) {
      add(std::bit_cast<std::uint64_t>(SecondsBefore(t, Single::FromFloat(c))));
      add(std::bit_cast<std::uint32_t>(MinutesBefore(t, Single::FromFloat(c)).ToFloat()));
    }
    for (U128 m = 0; m < 400; m += 3) {
      // A minute with no reading goes in as 0, so the digest cannot tell it from a reading of 0.
      add(static_cast<std::uint64_t>(FirstReadingReaching(t, m).value_or(0)));
    }
  }
  // Any change to the points, speed changes, ranges or steps above needs a newly recorded value; a
  // mismatch prints the computed one in hex.
  EXPECT_EQ(hash, 0xFE063B813B83BB12u) << std::hex << hash;
}

}  // namespace
}  // namespace quillmere
