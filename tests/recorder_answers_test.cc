/*
 * Checks the calibration and chapter answers as whole values: output text, error lines and exit
 * status, mostly compared in one step so that a stray line in either stream also fails. The
 * calibration tests pass known points straight to AnswerCalibration, while the chapter test goes
 * through a local helper that feeds a list in and gathers the stream AnswerChapters writes to.
 * Notes and warnings accompany status 0, whereas a refusal has status 2, one error line and no
 * output. The expected strings are exact, so a change of wording, spacing or rounding in the
 * answers has to be made here too.
 */
#include "cli/recorder_answers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/text_streams.h"

namespace quillmere {
namespace {

// Const and shared by the calibration tests, so none of them can change what another sees.
const Tape kT120Tape = BuiltInTape(TapeType::kT120, Speed::kSP, {});

TEST(RecorderAnswers, CalibrationTableAsTextAndCsv) {
  const std::vector<std::string> points = {"1000=0:12:20", "3300=0:55:40", "5000=1:41:30"};
  // The least-squares curve a C + b C^2 through the same points, solved in
  // exact rationals from the normal equations, differs from them by 2.95 s.
  const std::string kBoth =
      "fitted -H 3479 to 3 known points: root-mean-square difference 5.5 s; a curve (--curve) "
      "gives 2.9 s";
  // The difference is model minus known: at reading 1000, 0:12:14 is 734 s against 740 s, shown as
  // -6.4 because the tenths are kept there while the times are in whole seconds.
  EXPECT_EQ(AnswerCalibration(kT120Tape, false, points, TableForm::kText),
            (WholeAnswer{"T-120 at SP: -H 3479 fits best; differences in seconds\n"
                         "reading    known    model  difference\n"
                         "   1000  0:12:20  0:12:14        -6.4\n"
                         "   3300  0:55:40  0:55:38        -2.0\n"
                         "   5000  1:41:30  1:41:37        +6.6\n"
                         "root-mean-square difference 5.5 s\n"
                         "with each point left out in turn: -H 3478 to 3479, which moves the "
                         "minutes by up to 0 minutes at reading 5000 and 0 minutes at reading "
                         "5558 (the tape's end)\n",
                         {kBoth},
                         0}));
  // The CSV form repeats the fitted hour in each row and leaves out the summary lines, so each
  // line after the header is one record. The fit note still goes to the error lines.
  EXPECT_EQ(AnswerCalibration(kT120Tape, false, points, TableForm::kCsv),
            (WholeAnswer{"hour,reading,known,model,difference\n"
                         "3479,1000,0:12:20,0:12:14,-6.4\n"
                         "3479,3300,0:55:40,0:55:38,-2.0\n"
                         "3479,5000,1:41:30,1:41:37,+6.6\n",
                         {kBoth},
                         0}));
}

TEST(RecorderAnswers, CalibrationWarnsOfExtrapolationAndRefuses) {
  // One point is enough for a fit but not for a curve. Its 12:20 is read as M:SS, well below the
  // 60 minutes that are half of this tape.
  const WholeAnswer early =
      AnswerCalibration(kT120Tape, false, std::vector<std::string>{"1000=12:20"}, TableForm::kText);
  EXPECT_EQ(early.exit_status, 0);
  EXPECT_EQ(early.err,
            (std::vector<std::string>{"fitted -H 3429 to 1 known point: root-mean-square "
                                      "difference 2.1 s; no curve (--curve) fits them",
                                      "every known time is below half the tape's "
                                      "length: answers beyond them are extrapolated"}));
  struct Case {
    std::vector<std::string> points;
    std::string_view message;
  };
  // The second case also repeats reading 1000, yet the malformed time is what gets reported: 75 is
  // no valid count of seconds. The fourth is a single second past the tape's two hours.
  const Case cases[] = {
      {{}, "--calibrate: no known points: give them as READING=TIME, as 1000=0:12:20"},
      {{"1000=0:12:20", "1000=0:75"}, "--calibrate 1000=0:75: the time is not M, M:SS or H:MM:SS"},
      {{"1000=twelve"}, "--calibrate 1000=twelve: the time is not M, M:SS or H:MM:SS"},
      {{"9000=2:00:01"}, "--calibrate: reading 9000: 2:00:01 is past the tape's length, 2:00:00"},
      {{"1000=12:20", "1000=12:21"},
       "--calibrate: reading 1000 is given two times, 0:12:20 and 0:12:21"},
  };
  std::vector<std::string> many;
  // One point more than the limit of 10,000; the refusal names the first one beyond it, 10001.
  for (int i = 1; i <= 10'001; ++i) many.push_back(std::to_string(i) + "=0:01");
  EXPECT_EQ(AnswerCalibration(kT120Tape, false, many, TableForm::kText),
            (WholeAnswer{"", {"--calibrate 10001=0:01: more than 10,000 known points"}, 2}));
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerCalibration(kT120Tape, false, c.points, TableForm::kText),
              (WholeAnswer{"", {std::string(c.message)}, 2}));
  }
}

TEST(RecorderAnswers, ChaptersNameTheListAndLineOfARefusal) {
  const Tape tape =
      BuiltInTape(TapeType::kT120, Speed::kSP, Calibrate(TapeType::kT120, Speed::kSP, Single()));
  // Each call gets a fresh source and output stream. What was streamed is copied into the answer's
  // out, so one comparison covers output, errors and status. An empty optional stands for an
  // option that was not given.
  auto answer = [&](std::string_view list, std::optional<std::string> format,
                    std::optional<std::string> start = {}, std::optional<std::string> end = {}) {
    TextSource in({std::string(list)});
    std::ostringstream out;
    WholeAnswer answer = AnswerChapters({.tape = tape,
                                         .list = in,
                                         .list_name = "labels.csv",
                                         .capture_start = std::move(start),
                                         .end = std::move(end),
                                         .format = std::move(format)},
                                        out);
    answer.out = out.str();
    return answer;
  };
  // The format name is in capitals here, and is accepted all the same.
  const WholeAnswer text = answer("0,Start\n1000,News\n", "TEXT");
  EXPECT_EQ(text.out, "0:00 Start\n12:05 News\n");
  // ASSERT rather than EXPECT, because the next line indexes err[0].
  ASSERT_EQ(text.err.size(), 1u);  // the resolution, which text cannot hold
  EXPECT_TRUE(text.err[0].starts_with("times from the model")) << text.err[0];
  // With no format given the answer is ffmetadata, which carries the resolution as a comment of
  // its own, so the error lines stay empty.
  const WholeAnswer metadata = answer("0,Start\n", {});
  EXPECT_TRUE(metadata.out.starts_with(";FFMETADATA1\n; times from the model")) << metadata.out;
  EXPECT_TRUE(metadata.err.empty());

  EXPECT_EQ(answer("0,A\n2000,B\n1500,C\n", {}),
            (WholeAnswer{
                "", {"labels.csv, line 3: reading 1500 comes before the one above it, 2000"}, 2}));
  EXPECT_EQ(
      answer("0,A\n", "srt"),
      (WholeAnswer{"", {"--format srt: ffmetadata, mkv, vtt, text, csv or ogm is expected"}, 2}));
  EXPECT_EQ(answer("0,A\n", {}, "x"),
            (WholeAnswer{
                "", {"--capture-start x: a reading is a whole number of at most 39 digits"}, 2}));
  EXPECT_EQ(answer("0,A\n", {}, {}, "-1"),
            (WholeAnswer{"", {"--end -1: a reading is a whole number of at most 39 digits"}, 2}));
  EXPECT_EQ(answer("", {}), (WholeAnswer{"", {"labels.csv: the label list holds no label"}, 2}));
  // The file is spooled in $TMPDIR: one that is not there is said.
  const char* tmpdir = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the text getenv pointed to. Afterwards the pointer
  // serves only to tell whether the variable was set.
  const std::string kept = tmpdir ? tmpdir : "";
  setenv("TMPDIR", "/nonexistent", 1);
  // EXPECT lets the test go on after a failure, so the environment is still restored below.
  EXPECT_EQ(answer("0,A\n", {}),
            (WholeAnswer{"", {"a temporary file in /nonexistent: No such file or directory"}, 2}));
  // A variable that was unset is removed again, since setting it to an empty string would leave a
  // different environment for later tests.
  tmpdir ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
  // A fault far down the list: nothing of the chapters above it goes out.
  std::string long_list;
  for (int i = 0; i < 500; ++i) long_list += std::to_string(10 * i) + ",Title\n";  // a block each
  EXPECT_EQ(answer(long_list + "7,Back\n", "csv"),
            (WholeAnswer{
                "", {"labels.csv, line 501: reading 7 comes before the one above it, 4990"}, 2}));
}

}  // namespace
}  // namespace quillmere
