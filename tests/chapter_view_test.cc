/*
 * Checks what AnswerChapterView makes of fields given as text, against fixed texts and two other
 * routes to the same file. FileUnder builds the expected bytes straight from a calibrated built-in
 * tape, and RunCommandLine has the command line answer the same settings in memory. An answer is
 * either a refusal that begins with the field at fault, or a line on the fit, the file's bytes and
 * name, its rows and notes. The tests therefore assert an empty refusal before they look at rows
 * or bytes, since a refused answer carries neither.
 */
#include "answers/chapter_view.h"

#include <gtest/gtest.h>

#include <sstream>

#include "answers/chapters.h"
#include "cli/arguments.h"
#include "cli/questions.h"
#include "tests/tapes.h"
#include "tests/text_streams.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

constexpr U128 kMostHour = (U128(1) << 70);

// The file that the model gives for a known one-hour reading, with nothing of the view's own
// reading of fields or fitting of points. An hour of 0 stands for the table value of the tape and
// speed. The readings passed here, 2110 and 3479, are whole numbers that a float holds exactly, so
// the calibration gets just the value named in the test.
std::string FileUnder(TapeType t, Speed s, float hour, std::string_view list, ChapterFormat format,
                      U128 capture_start = 0) {
  const ChapterSettings settings{
      .tape = BuiltInTape(t, s, Calibrate(t, s, Single::FromFloat(hour))),
      .capture_start = capture_start,
      .end = {},
      .format = format};
  auto made = MakeChapterFile(list, settings);
  // The message has to be recorded first: after a refusal the std::get below throws
  // std::bad_variant_access, which ends the test without saying why the list was refused.
  if (const LabelRefusal* r = std::get_if<LabelRefusal>(&made)) ADD_FAILURE() << r->message;
  return std::get<ChapterFile>(made).bytes;
}

// A header line, which gives no row of its own, and a quoted title whose comma must not split it.
// The three readings stay below 2110, the one-hour reading of a T-60 at SP, so they all lie on the
// tape.
constexpr std::string_view kList = "reading,title\n0,Start\n1000,\"News, late\"\n2000,Film\n";

// The points field holds a blank and a line end here, not an empty text: white space alone must
// count as no points rather than as a malformed one.
TEST(ChapterView, WithoutPointsTheTableValueStands) {
  const ChapterViewAnswer answer = AnswerChapterView({.type = kT60,
                                                      .speed = kSP,
                                                      .other_tape = {},
                                                      .changes = "",
                                                      .points = " \n",
                                                      .capture_start = "",
                                                      .format = "ffmetadata",
                                                      .list = kList});
  ASSERT_EQ(answer.refusal, "");
  EXPECT_EQ(answer.hour,
            "One-hour reading: the table value, 2110. Known points give your recorder's own.");
  EXPECT_EQ(answer.bytes, FileUnder(kT60, kSP, 0, kList, ChapterFormat::kFfmetadata));
  // Hour 0 and hour 2110 must lead to the same bytes, which ties the number in the sentence above
  // to the one that really times the chapters.
  EXPECT_EQ(answer.bytes, FileUnder(kT60, kSP, 2110, kList, ChapterFormat::kFfmetadata));
  EXPECT_EQ(answer.file_name, "chapters.ffmetadata");
  EXPECT_NE(answer.resolution, "");
  // Asserted rather than expected, because the lines below index the rows.
  ASSERT_EQ(answer.rows.size(), 3u);
  // The end is taken from the next row's start, so this pins that chapters meet without a gap,
  // whatever the exact time is.
  EXPECT_EQ(answer.rows[0], (ChapterRow{"0", "0:00:00.000", answer.rows[1].start, "Start"}));
  EXPECT_EQ(answer.rows[1].title, "News, late");
  EXPECT_EQ(answer.rows[2].end, "1:00:00.000");  // the tape's length
}

// The points of the command line's worked example fit H = 3479, which then
// times the chapters; the capture start moves every time.
TEST(ChapterView, KnownPointsFitTheHourThatTimesTheChapters) {
  // Both texts hold the same three points, at 740, 3340 and 6090 seconds. They differ in what
  // separates the points (blanks against a comma, CR LF and LF) and in the form of the time, as
  // 0:12:20 against 12:20, so one expected answer serves both.
  for (std::string_view points :
       {"1000=0:12:20 3300=0:55:40 5000=1:41:30", "1000=12:20,3300=55:40\r\n5000=1:41:30\n"}) {
    // The blanks around 250 and the capitals of MKV are deliberate: both must be accepted. The
    // list has no header line, so its first line is already a label.
    const ChapterViewAnswer answer =
        AnswerChapterView({.type = kT120,
                           .speed = kSP,
                           .other_tape = {},
                           .changes = "",
                           .points = points,
                           .capture_start = " 250 ",
                           .format = "MKV",
                           .list = "300,Start\n1000,News\n3300,Film\n"});
    ASSERT_EQ(answer.refusal, "") << points;
    EXPECT_EQ(answer.hour,
              "One-hour reading 3479, fitted to 3 known points "
              "(root-mean-square difference 5.5 s).");
    // The hour goes in as a number here, so equal bytes show that the fitted 3479 is used for the
    // timing and not merely reported. The capture start is likewise given as the number 250.
    EXPECT_EQ(answer.bytes, FileUnder(kT120, kSP, 3479, "300,Start\n1000,News\n3300,Film\n",
                                      ChapterFormat::kMkv, 250));
    EXPECT_EQ(answer.file_name, "chapters.xml");
  }
  // One early point: the fit is its own, and said to be extrapolated.
  const ChapterViewAnswer early = AnswerChapterView({.type = kT120,
                                                     .speed = kSLP,
                                                     .other_tape = {},
                                                     .changes = "",
                                                     .points = "1000=0:40",
                                                     .capture_start = "0",
                                                     .format = "vtt",
                                                     .list = "0,A\n"});
  ASSERT_EQ(early.refusal, "");
  // The one point lies 40 seconds in, while a T-120 at SLP runs 360 minutes, so nearly all of the
  // tape is beyond what was measured.
  EXPECT_TRUE(early.hour.ends_with("later times are extrapolated.")) << early.hour;
  EXPECT_EQ(early.media_type, "text/vtt;charset=utf-8");
}

// The capture's offset and duration, and a joined pair, in the command
// line's forms; the labels left out are noted with their lines.
TEST(ChapterView, FitsTheCaptureAsTheCommandLineDoes) {
  const std::string_view list = "# tape 3\n0,Intro\n1231,Reception\n1233,First dance\n3300,Late\n";
  const ChapterViewAnswer answer = AnswerChapterView({.type = kT120,
                                                      .speed = kSP,
                                                      .points = "",
                                                      .capture_start = "500",
                                                      .offset = " -0:02.5 ",
                                                      .duration = "1500.0004",
                                                      .join_equal = true,
                                                      .format = "csv",
                                                      .list = list});
  ASSERT_EQ(answer.refusal, "");
  // Reading 0 comes before the capture start of 500, yet its chapter starts at 0:00:00.000 instead
  // of at a negative time. The joined chapter keeps the first reading, 1231, and both titles. It
  // ends with the capture: 1500.0004 seconds is 25 minutes, shown to the millisecond as
  // 0:25:00.000.
  const std::vector<ChapterRow> rows = {
      {"0", "0:00:00.000", answer.rows[1].start, "Intro"},
      {"1231", answer.rows[1].start, "0:25:00.000", "Reception / First dance"}};
  EXPECT_EQ(answer.rows, rows);
  EXPECT_EQ(answer.notes,
            (std::vector<std::string>{"Label list, line 5: reading 3300, \"Late\", is left out: it "
                                      "starts at 0:49:35.107, at or past the capture's end at "
                                      "0:25:00.000"}));
  struct Case {
    std::string_view offset, duration, refusal;
  };
  // The blank within "5 6" is refused although blanks around an offset are accepted, and a
  // duration must be above 0 while an offset may be negative. The last case has no fault but the
  // list's equal pair. The earlier ones share that list and still name the offset or duration, so
  // those fields are refused ahead of the list.
  const Case cases[] = {
      {"1:2", "", "Offset: an offset is a time"},
      {"5 6", "", "Offset: an offset is a time"},
      {"", "0", "Duration: a duration is a time above 0"},
      {"", "-5", "Duration: a duration is a time above 0"},
      {"", "",
       "Label list, line 4: reading 1233 starts at the same time as reading 1231 on line 3"},
  };
  for (const Case& c : cases) {
    // join_equal is left at its default here, and that is what turns the pair joined above into a
    // refusal.
    const ChapterViewAnswer refused = AnswerChapterView({.type = kT120,
                                                         .speed = kSP,
                                                         .points = "",
                                                         .capture_start = "",
                                                         .offset = c.offset,
                                                         .duration = c.duration,
                                                         .format = "csv",
                                                         .list = list});
    EXPECT_TRUE(refused.refusal.starts_with(c.refusal)) << refused.refusal;
  }
}

TEST(ChapterView, RefusesNamingTheField) {
  struct Case {
    std::string_view points, capture_start, format, list, refusal;
  };
  // 10,000 known points are the most, two to a line with CR LF ends: the
  // next one is refused on its line, before any is fitted.
  std::string many;
  for (int i = 1; i <= 10'000; i += 2) {
    many += std::to_string(i) + "=0:01, " + std::to_string(i + 1) + "=0:01\r\n";
  }
  const std::string one_more = many + "\n10001=0:02";
  const Case cases[] = {
      {one_more, "", "csv", "0,A\n", "Known points, line 5002: more than 10,000 known points"},
      {"1000=0:61", "", "csv", "0,A\n",
       "Known point \"1000=0:61\": the time is not M, M:SS or H:MM:SS"},
      {"1000", "", "csv", "0,A\n",
       "Known point \"1000\": a known point is READING=TIME, as 1000=0:12:20"},
      {"12a=0:10", "", "csv", "0,A\n",
       "Known point \"12a=0:10\": 12a: a reading is a whole number of at most 39 digits"},
      {"1000=2:00:01", "", "csv", "0,A\n", "Known points: "},  // past the tape's length
      {"", "12a", "csv", "0,A\n",
       "Capture start: a reading is a whole number of at most 39 digits"},
      {"", "1 2", "csv", "0,A\n",
       "Capture start: a reading is a whole number of at most 39 digits"},
      {"", "", "srt", "0,A\n", "Format: ffmetadata, mkv, vtt, text, csv or ogm is expected"},
      {"", "", "csv", "title\n10,A\n5,B\n",
       "Label list, line 3: reading 5 comes before the one "
       "above it, 10"},
      {"", "", "csv", "", "Label list: the label list holds no label"},
  };
  for (const Case& c : cases) {
    const ChapterViewAnswer answer = AnswerChapterView({.type = kT60,
                                                        .speed = kSP,
                                                        .other_tape = {},
                                                        .changes = "",
                                                        .points = c.points,
                                                        .capture_start = c.capture_start,
                                                        .format = c.format,
                                                        .list = c.list});
    EXPECT_TRUE(answer.refusal.starts_with(c.refusal)) << answer.refusal;
    EXPECT_NE(answer.refusal, "") << c.list;
    // A refusal must not leave part of a result behind, neither bytes nor rows.
    EXPECT_EQ(answer.bytes, "");
    EXPECT_TRUE(answer.rows.empty());
  }
}

// Another tape and the speed changes, against the command line's own
// reading of the same fields: the file is the one --chapters writes, byte
// for byte, and the fit's line says what the command line's says.
struct CommandLineRun {
  std::string out, err;
  // Stays -1 when the arguments do not parse to a question, so the caller's check for status 0
  // fails instead of comparing an empty output.
  int status = -1;
};

// Takes the arguments by value because it adds the question itself, after the settings. The "-"
// makes the command line read the label list from standard input, which the TextSource plays.
CommandLineRun RunCommandLine(std::vector<std::string_view> args, std::string list) {
  args.insert(args.end(), {"--chapters", "-"});
  const Invocation invocation = ReadArguments(args);
  const Question* question = std::get_if<Question>(&invocation);
  if (question == nullptr) return {};
  TextSource in({std::move(list)});
  TextSink out;
  std::ostringstream err;
  const int status = AnswerQuestion(*question, {in, false, out, err});
  return {out.Text(), err.str(), status};
}

TEST(ChapterView, AnotherTapeAndSpeedChangesWriteTheCommandLinesFile) {
  struct Case {
    ChapterViewQuestion view;
    std::vector<std::string_view> args;
    std::string_view hour_starts;  // the view's line on the fit
  };
  // In seconds these points are 940, 4025 and 8690. The curve named in the first case gives 963.4,
  // 4011.7 and 8693.6, so it misses by 23.4, 13.3 and 3.6, and the root mean square of those is
  // the 15.7 s expected there.
  constexpr std::string_view kPoints = "1200=0:15:40 4000=1:07:05\n7100=2:24:50";
  // The checks after the loop pick cases 0, 1 and 3 by index, so a new case belongs at the end.
  // Where other_tape is set it outweighs type: the T-180, e-240 and T-120 cases all say kT60 and
  // must still match a command line that names the other tape. On the E- tape, kEP is the speed
  // that the command line calls LP.
  const Case cases[] = {
      // The worked example of a fitted T-180.
      {{.type = kT60,
        .speed = kSP,
        .other_tape = "T-180",
        .changes = "",
        .points = kPoints,
        .capture_start = "",
        .format = "ffmetadata",
        .list = "1200,One\n4000,Two\n7100,Three\n"},
       {"-t", "T-180", "-s", "SP", "-k", "1200=0:15:40", "-k", "4000=1:07:05", "-k",
        "7100=2:24:50"},
       "Fitted a curve to 3 known points, t = a C + b C^2 with a = 0.717062456 s, "
       "b = 7.14625244e-05 s: root-mean-square difference 15.7 s."},
      // SP to 2890, then EP, on the built-in model: 5000 is 155 minutes in.
      {{.type = kT120,
        .speed = kSP,
        .other_tape = {},
        .changes = "2890=EP",
        .points = "",
        .capture_start = "100",
        .format = "csv",
        .list = "100,Start\n2890,Late show\n5000,Film\n"},
       {"-t", "T-120", "-s", "SP", "--then", "2890=EP", "--capture-start", "100", "--format",
        "csv"},
       "One-hour reading: the table value"},
      // Known points with milliseconds on both sides of two changes.
      {{.type = kT120,
        .speed = kSP,
        .other_tape = {},
        .changes = " 2000=lp, 4000=6 ",
        .points = "1000=0:12:20.250 3000=1:03:10 5000=2:45:05.500",
        .capture_start = "",
        .format = "mkv",
        .list = "1000,A\n3000,B\n5500,C\n"},
       {"-t", "T-120", "-s", "SP", "--then", "2000=lp", "--then", "4000=6", "-k",
        "1000=0:12:20.250", "-k", "3000=1:03:10", "-k", "5000=2:45:05.500", "--format", "mkv"},
       "One-hour reading "},
      // A PAL tape at LP, changed to SP, with a label past its nominal end.
      {{.type = kT60,
        .speed = kEP,
        .other_tape = "e-240",
        .changes = "6000=SP",
        .points = "1000=0:30:00 3000=1:35:00 5000=2:45:00",
        .capture_start = "",
        .format = "vtt",
        .list = "1000,A\n5000,B\n15000,C\n"},
       {"-t", "e-240", "-s", "LP", "--then", "6000=SP", "-k", "1000=0:30:00", "-k", "3000=1:35:00",
        "-k", "5000=2:45:00", "--format", "vtt"},
       "Fitted a curve to 3 known points"},
      // T-120 named as another tape is fitted by a curve, as --curve does.
      {{.type = kT60,
        .speed = kSP,
        .other_tape = " T-120 ",
        .changes = "",
        .points = kPoints,
        .capture_start = "",
        .format = "text",
        .list = "1200,One\n7100,Three\n"},
       {"-t", "T-120", "-s", "SP", "--curve", "-k", "1200=0:15:40", "-k", "4000=1:07:05", "-k",
        "7100=2:24:50", "--format", "text"},
       "Fitted a curve to 3 known points"},
  };
  for (const Case& c : cases) {
    const ChapterViewAnswer answer = AnswerChapterView(c.view);
    // The second argument is the tape's name, since each case's arguments begin with -t.
    ASSERT_EQ(answer.refusal, "") << c.args[1];
    const CommandLineRun run = RunCommandLine(c.args, std::string(c.view.list));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(answer.bytes, run.out) << c.args[1];
    EXPECT_TRUE(answer.hour.starts_with(c.hour_starts)) << answer.hour;
    if (answer.hour.starts_with("Fitted")) {
      // The command line's note on standard error, as one sentence.
      const std::string fit = run.err.substr(0, run.err.find('\n'));
      // "quillmere: f" is 12 characters long, so the rest of the note is fit.size() - 12
      // characters. That many are taken from the view's line after its capital F. Whatever the
      // view says beyond the length of the note, such as a remark on extrapolation, is not
      // compared.
      EXPECT_EQ("quillmere: f" + answer.hour.substr(1, fit.size() - 12), fit);
    }
    // Checked in both directions: the view speaks of a label past the end exactly when the command
    // line's messages mention the nominal length.
    EXPECT_EQ(answer.past_the_end != "", run.err.find("nominal length") != std::string::npos);
  }
  // An independent figure: README's worked example, SP to 2890 then EP,
  // puts reading 5000 at 155 minutes of tape, 2:35 from reading 0.
  const ChapterViewAnswer two_speeds = AnswerChapterView(cases[1].view);
  ASSERT_EQ(two_speeds.rows.size(), 3u);
  // Rows count from the capture start at reading 100, not from reading 0, so the start falls
  // somewhat short of 2:35. Only the first digits are compared for that reason.
  EXPECT_TRUE(two_speeds.rows[2].start.starts_with("2:3")) << two_speeds.rows[2].start;
  // Known times all before half the tape's length are said to extrapolate.
  EXPECT_FALSE(AnswerChapterView(cases[0].view).hour.ends_with("extrapolated."));
  // The last known time is 165 minutes, under half of the 341 minutes of this tape. In case 0 the
  // last is almost 145 minutes of a T-180's 180, well past half.
  EXPECT_TRUE(AnswerChapterView(cases[3].view).hour.ends_with("extrapolated."));
  // An E-240 holds 240 minutes at SP and twice that at LP. With LP up to reading 6000 and SP after
  // it, the length lies between the two: about 202 minutes at LP use up 101 minutes' worth of SP
  // tape and leave 139, 341 in all.
  EXPECT_EQ(AnswerChapterView(cases[3].view).past_the_end,
            "reading 15000 lies past the tape's nominal length, 341 minutes");
}

TEST(ChapterView, RefusesAnotherTapeOrSpeedChangeNamingTheField) {
  struct Case {
    // Unset means that no other tape was asked for and type applies, while an empty text is a tape
    // length that was asked for and not given, which is refused.
    std::optional<std::string_view> other_tape;
    Speed speed;
    std::string_view changes, points, refusal;
  };
  // Two points at different readings with rising times are enough for a curve, so the cases that
  // use them are refused for their tape or speed and not for want of points.
  constexpr std::string_view kTwo = "1000=0:20 3000=1:05";
  // T-9 and T-601 have the right form but a length out of range. Speed changes at equal readings
  // are refused as not rising, and the second one is named. Two points at the one reading 1000 do
  // not fix a curve, and times that fall from 80 to 5 seconds give one that does not rise.
  const Case cases[] = {
      {"", kSP, "", kTwo, "Tape length: T-n or E-n is expected"},
      {"T-9", kSP, "", kTwo, "Tape length: T-n or E-n is expected"},
      {"T-601", kSP, "", kTwo, "Tape length: T-n or E-n is expected"},
      {"X-180", kSP, "", kTwo, "Tape length: T-n or E-n is expected"},
      {"T-180 E-180", kSP, "", kTwo, "Tape length: T-n or E-n is expected"},
      {"E-180", kSLP, "", kTwo, "Speed: an E- tape has SP and LP, no SLP"},
      {"E-180", kSP, "3000=SLP", kTwo,
       "Speed change \"3000=SLP\": an E- tape has SP and LP, no SLP"},
      {{}, kSP, "2890", "", "Speed change \"2890\": a speed change is READING=SPEED, as 2890=EP"},
      {{},
       kSP,
       "x=EP",
       "",
       "Speed change \"x=EP\": a reading is a whole number of at most 39 digits"},
      {{},
       kSP,
       "2890=XP",
       "",
       "Speed change \"2890=XP\": a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected"},
      {{},
       kSP,
       "3000=EP 3000=SLP",
       "",
       "Speed change \"3000=SLP\": the readings of the speed changes must rise"},
      {"T-180", kSP, "", "",
       "Known points: another tape needs two known points or more, at different readings"},
      {"T-180", kSP, "", "1000=0:20 1000=0:21",
       "Known points: a curve needs known points at two different readings or more"},
      {"T-180", kSP, "", "1000=1:20 3000=0:05",
       "Known points: these known points give a curve that does not rise"},
  };
  for (const Case& c : cases) {
    const ChapterViewAnswer answer = AnswerChapterView({.type = kT120,
                                                        .speed = c.speed,
                                                        .other_tape = c.other_tape,
                                                        .changes = c.changes,
                                                        .points = c.points,
                                                        .capture_start = "",
                                                        .format = "csv",
                                                        .list = "0,A\n"});
    EXPECT_TRUE(answer.refusal.starts_with(c.refusal)) << answer.refusal;
    EXPECT_NE(answer.refusal, "") << c.refusal;
    EXPECT_EQ(answer.bytes, "");
  }
}

}  // namespace
}  // namespace quillmere
