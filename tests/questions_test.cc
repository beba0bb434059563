#include "cli/questions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "answers/answers.h"
#include "cli/arguments.h"
#include "cli/byte_streams.h"
#include "cli/responses.h"
#include "console/number_text.h"
#include "flow/program.h"
#include "host/headless/headless_host.h"
#include "model/counter_model.h"
#include "tests/helpers.h"
#include "tests/text_streams.h"
#include "tests/worked_examples.h"

namespace quillmere {
namespace {

struct Result {
  std::string out, err;
  int status = -1;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << "status " << r.status << ", out " << testing::PrintToString(r.out) << ", err "
      << testing::PrintToString(r.err);
}

// `input` is standard input; none stands for a terminal there. Arguments
// that ask no question are refused as the program refuses them.
Result Answer(const std::vector<std::string_view>& args, std::optional<std::string> input = {}) {
  const Invocation invocation = ReadArguments(args);
  if (const auto* refusal = std::get_if<Refusal>(&invocation)) {
    const Response response = Respond(*refusal);
    return {response.out, response.err, response.exit_status};
  }
  const auto* question = std::get_if<Question>(&invocation);
  if (question == nullptr) return {"", "not a question", -1};
  TextSource in({input.value_or("")});
  TextSink out;
  std::ostringstream err;
  const int status = AnswerQuestion(*question, {in, !input, out, err});
  return {out.Text(), err.str(), status};
}

Result Out(std::string out, int status = 0) { return {std::move(out), "", status}; }
Result Err(std::string err) { return {"", "quillmere: " + std::move(err) + "\n", 2}; }
// A refusal of the whole command line, in the form GNU tools give it.
Result Usage(std::string err) {
  return {"", "quillmere: " + std::move(err) + "\nTry 'quillmere --help' for more information.\n",
          2};
}

struct Case {
  std::vector<std::string_view> args;
  Result result;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string line;
    for (std::string_view arg : c.args) line += std::string(arg) + " ";
    EXPECT_EQ(Answer(c.args), c.result) << line;
  }
}

// The worked readings, in every spelling of the tape and speed.
TEST(CommandLine, MinutesForReadings) {
  ExpectAll({
      {{"-t", "T-60", "-s", "SP", "2110"}, Out("2110\t60\n")},
      {{"--tape", "60", "--speed", "2", "2110", "3000"}, Out("2110\t60\n3000\t91\n")},
      {{"-t", "T-120", "-s", "EP", "-H", "700", "700", "350", "5"},
       Out("700\t60\n350\t26\n5\t0\n")},
      {{"-tT-120", "-slp", "--hour=700", "700"}, Out("700\t60\n")},
      {{"--tape=t-120", "--speed=Lp", "-H700", "350"}, Out("350\t26\n")},
      {{"-t", "T-60", "-s", "SLP", "770"}, Out("770\t59\n")},
      {{"-t", "T-60", "-s", "6", "770"}, Out("770\t59\n")},
      {{"-t", "T-120", "-s", "ep or lp", "2100"}, Out("2100\t60\n")},  // the screens' label
      {{"-t", "T-060", "-s", "02", "0045"}, Out("0045\t1\n")},         // numbers compare as numbers
      {{"2110", "-s", "sp", "-t", "60"}, Out("2110\t60\n")},           // options after the reading
      // The default typed explicitly, and 0 as Enter alone at the prompt.
      {{"-t", "T-60", "-s", "SP", "-H", "2110", "2110"}, Out("2110\t60\n")},
      {{"-t", "T-60", "-s", "SP", "-H", "0", "2110"}, Out("2110\t60\n")},
      {{"-t", "T-60", "-s", "SP", "0"}, Out("0\t0\n")},  // the start of the tape
      // Minutes as the screens print them: exponent form from 10^7 on.
      {{"-t", "T-60", "-s", "SP", "100000000000000000000"},
       Out("100000000000000000000\t2.886923E+11\n")},
      {{"-t", "T-60", "-s", "SP", "--", "2110"}, Out("2110\t60\n")},
      {{"-t", "T-60", "-s", "SP", "--format", "csv", "2110", "3000"},
       Out("reading,minutes\n2110,60\n3000,91\n")},
  });
}

TEST(CommandLine, WorkedExamples) {
  for (const test::WorkedExample& c : test::kWorkedExamples) {
    const std::string hour = std::to_string(c.hour), reading = std::to_string(c.reading);
    EXPECT_EQ(Answer({"-t", TapeTypeLabel(c.t), "-s", SpeedLabel(c.s), "-H", hour, reading}),
              Out(reading + "\t" + std::to_string(c.minutes) + "\n"))
        << c.t << " " << c.s << " " << hour << " " << reading;
  }
}

// Readings found by search; each agrees with the forward conversion in
// answers_test (2091 is the first reading of T-60 SP with 60 minutes).
TEST(CommandLine, ReadingsForMinutes) {
  ExpectAll({
      {{"-t", "T-60", "-s", "SP", "--at", "0", "30", "60"}, Out("0\t1\n30\t1111\n60\t2091\n")},
      {{"-t", "T-60", "-s", "SP", "--at", "--format", "csv", "60"},
       Out("minutes,reading\n60,2091\n")},
      {{"-t", "T-120", "-s", "EP", "-H", "700", "--at", "60"}, Out("60\t694\n")},
      // Far past the tape's end, readings print with all their digits.
      {{"-t", "T-60", "-s", "SP", "--at", "10000000"}, Out("10000000\t2221601\n")},
  });
}

TEST(CommandLine, ChartForTheTape) {
  ExpectAll({
      {{"-t", "T-60", "-s", "SP", "--chart", "--step", "30"},
       Out("T-60 at SP, 1st hour counter 2110\n"
           "minutes  reading\n"
           "      0        0\n"
           "     30     1111\n"
           "     60     2091\n")},
      // The last row is the tape's length, also when the step does not divide it.
      {{"-t", "T-120", "-s", "LP", "-H", "700", "--chart", "--step", "100", "--format", "csv"},
       Out("minutes,reading\n0,0\n100,1021\n200,1654\n240,1867\n")},
      {{"-t", "T-60", "-s", "SP", "--chart", "--step", "60"},
       Out("T-60 at SP, 1st hour counter 2110\n"
           "minutes  reading\n"
           "      0        0\n"
           "     60     2091\n")},
  });
}

TEST(CommandLine, LeftAndFitAtAndPastTheEnd) {
  ExpectAll({
      {{"-t", "T-60", "-s", "SP", "--left", "0", "2090", "2091", "3000"},
       Out("0\t60\n2090\t1\n2091\t0\n3000\t0\n")},
      {{"-t", "T-60", "-s", "SP", "--fit", "1111", "30"}, Out("1111\t30\t2091\t0\n")},
      {{"-t", "T-60", "-s", "SP", "--fit", "0", "30"}, Out("0\t30\t1111\t30\n")},
      {{"-t", "T-60", "-s", "SP", "--fit", "1111", "31"},
       Out("1111\t31\tdoes not fit: 1 minute short\n", 1)},
      {{"-t", "T-60", "-s", "SP", "--fit", "3000", "0"},
       Out("3000\t0\tdoes not fit: 31 minutes short\n", 1)},
      {{"-t", "T-60", "-s", "SP", "--fit", "0", "30", "--format", "csv"},
       Out("reading,minutes,ends at,minutes left,short by\n0,30,1111,30,\n")},
      {{"-t", "T-60", "-s", "SP", "--fit", "3000", "0", "--format", "csv"},
       Out("reading,minutes,ends at,minutes left,short by\n3000,0,,,31\n", 1)},
  });
}

TEST(CommandLine, BadSettingsAndOptionsRefuseEverything) {
  ExpectAll({
      // Past the built-in model's two tapes, a curve needs known points.
      {{"-t", "T-180", "-s", "SP", "2110"},
       Err("T-180 has no built-in model: give two known points or more, -k READING=TIME (or "
           "--known-from FILE), and a curve is fitted to them")},
      {{"-t", "T-9", "-s", "SP", "2110"},
       Err("-t T-9: a tape of T-n or E-n is expected, n its minutes at SP from 10 to 600 (T-60, "
           "E-180)")},
      {{"-t", "T-60", "-s", "XP", "2110"},
       Err("-s XP: a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected")},
      {{"-t", "T-60", "-s", "3", "2110"},
       Err("-s 3: a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected")},
      {{"-t", "T-60", "2110"}, Usage("a reading needs -t TAPE and -s SPEED")},
      {{"-s", "SP", "--at", "5"}, Usage("--at needs -t TAPE and -s SPEED")},
      {{"-t", "T-60", "-s"}, Usage("-s needs a value")},
      {{"-t", "T-60", "-s", "SP", "--step", "5", "1"}, Err("--step goes with --chart")},
      {{"-t", "T-60", "-s", "SP", "--chart", "--step", "0"},
       Err("--step 0: a whole number of minutes from 1 to 60 is expected")},
      {{"-t", "T-60", "-s", "SP", "--chart", "--step", "61"},
       Err("--step 61: a whole number of minutes from 1 to 60 is expected")},
      {{"-t", "T-60", "-s", "SP", "--chart", "1"}, Err("--chart takes no values: 1")},
      {{"-t", "T-60", "-s", "SP", "--fit", "1"}, Usage("--fit needs a reading and a minute count")},
      {{"-t", "T-60", "-s", "SP", "--left", "--at", "1"},
       Usage("--left and --at ask different questions: give one of them")},
      {{"-t", "T-60", "-s", "SP", "--frobnicate", "1"}, Usage("unknown argument '--frobnicate'")},
      {{"-t", "T-60", "-s", "SP", "--format", "xml", "1"},
       Err("--format xml: csv or text is expected")},
      // The one-hour field holds 21 digits behind " 2110 ", 22 behind " 770 ".
      {{"-t", "T-60", "-s", "SP", "-H", "1234567890123456789012", "1"},
       Err("-H 1234567890123456789012: a one-hour reading is a whole number of at most 21 digits")},
      {{"-t", "T-60", "-s", "SLP", "-H", "1234567890123456789012", "1"}, Out("1\t0\n")},
      {{"-t", "T-60", "-s", "SP", "-H", "12a", "1"},
       Err("-H 12a: a one-hour reading is a whole number of at most 21 digits")},
      // Empty is no value, as for every other option; 0 is the table's.
      {{"-t", "T-60", "-s", "SP", "-H", "", "1"},
       Err("-H \"\": a one-hour reading is a whole number of at most 21 digits")},
      {{"-t", "T-60", "-s", "SP", "-H", " ", "1"},
       Err("-H \"\": a one-hour reading is a whole number of at most 21 digits")},
      {{"-t", "T-60", "-s", "SP", "--to-hour", "", "1"},
       Err("--to-hour \"\": a one-hour reading is a whole number of at most 21 digits")},
  });
}

// Blanks around a value go, whichever value it is: the options' as the
// readings'.
TEST(CommandLine, BlanksAroundAnyValueAreTreatedAlike) {
  ExpectAll({
      {{"-t", " T-120\t", "-s", "EP ", "-H", " 700 ", " 700", "350\r"}, Out("700\t60\n350\t26\n")},
      {{"-t", "T-60", "-s", " 2", "--chart", "--step", " 30 ", "--format", " csv"},
       Out("minutes,reading\n0,0\n30,1111\n60,2091\n")},
      {{"-t", "T-120", "-s", "SP", "--to-hour", " 3500 ", " 1000 "}, Out("1000\t991\n")},
      {{"-t", "T-120", "-s", "SP", "--fit", " 1000", "30 "},
       Answer({"-t", "T-120", "-s", "SP", "--fit", "1000", "30"})},
      {{"-t", "T-120", "-s", "SP", "--calibrate", " 1000=0:12:20 ", "3300=0:55:40\t"},
       Answer({"-t", "T-120", "-s", "SP", "--calibrate", "1000=0:12:20", "3300=0:55:40"})},
  });
}

// A refused value gets one line on standard error and nothing on standard
// output; the others are answered, and the status says something was refused.
TEST(CommandLine, BadValuesAreRefusedOneByOne) {
  const std::string forty(40, '1');
  const std::string nines(39, '9');
  const std::string expected_err =
      "quillmere: 21x0: a reading is a whole number of at most 39 digits\n"
      "quillmere: -5: a reading is a whole number of at most 39 digits\n"
      "quillmere: " +
      forty +
      ": a reading is a whole number of at most 39 digits\n"
      "quillmere: " +
      nines + ": a reading is a whole number of at most 39 digits\n";
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "21x0", "2110", "-5", forty, nines, "3000"}),
            (Result{"2110\t60\n3000\t91\n", expected_err, 2}));
  // 38 digits make a Single; 39 nines do not.
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", std::string(38, '9')}).status, 0);

  // 288692273152 minutes, the loop's fixed point, is the most any reading
  // reaches: one more is refused, with the most in all its digits.
  EXPECT_EQ(
      Answer({"-t", "T-60", "-s", "SP", "--at", "1x", "60", "288692273153", nines}),
      (Result{"60\t2091\n",
              "quillmere: 1x: a minute count is a whole number of at most 39 digits\n"
              "quillmere: 288692273153: no reading reaches that many minutes (the most is "
              "288692273152)\n"
              "quillmere: " +
                  nines + ": no reading reaches that many minutes (the most is 288692273152)\n",
              2}));
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "--fit", "x", "10"}),
            Err("x: a reading is a whole number of at most 39 digits"));
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "--fit", "10", ""}),
            Err("\"\": a minute count is a whole number of at most 39 digits"));
  // Control bytes are shown, not sent to the terminal.
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "1\x1b[2J"}),
            Err("1\\x1b[2J: a reading is a whole number of at most 39 digits"));
  // So are bytes from 0x80 up: 0x9b alone is CSI to an 8-bit terminal.
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP",
                    "1\x9b"
                    "2J\xc3\xa9"}),
            Err("1\\x9b2J\\xc3\\xa9: a reading is a whole number of at most 39 digits"));
  // A long value is named, not repeated whole.
  const std::string long_value(5000, 'x');
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", long_value}),
            Err(std::string(45, 'x') + "...: a reading is a whole number of at most 39 digits"));
}

TEST(CommandLine, ReadingsFromStandardInput) {
  const std::vector<std::string_view> sp = {"-t", "T-60", "-s", "SP"};
  EXPECT_EQ(Answer(sp, "2110\r\n\r\n\n  3000 \t\r\n2110"), Out("2110\t60\n3000\t91\n2110\t60\n"));
  EXPECT_EQ(
      Answer(sp, "2110\nabc\n3000\n"),
      (Result{"2110\t60\n3000\t91\n",
              "quillmere: line 2: abc: a reading is a whole number of at most 39 digits\n", 2}));
  EXPECT_EQ(Answer(sp, ""), Out(""));
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "--format", "csv"}, ""), Out("reading,minutes\n"));
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "--left"}, "2090\r\n"), Out("2090\t1\n"));
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "--at"}, "60\n"), Out("60\t2091\n"));
  // Readings on the command line win; standard input is not read.
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "2110"}, "3000\n"), Out("2110\t60\n"));
  // With standard input a terminal and nothing given: one usage line.
  EXPECT_EQ(Answer(sp), Usage("no readings given, and standard input is a terminal"));
  EXPECT_EQ(Answer({"-t", "T-60", "-s", "SP", "--at"}),
            Usage("no minute counts given, and standard input is a terminal"));
}

// Every line end ends a line: LF, CR LF and CR alone (old Mac files), also
// where a read splits a CR LF; the line numbers of refusals count each once.
TEST(CommandLine, EveryKindOfLineEndEndsALine) {
  const Question sp = std::get<Question>(ReadArguments({{"-t", "T-60", "-s", "SP"}}));
  struct Case {
    std::vector<std::string> pieces;
    std::string out, err;
  };
  const std::string x = "quillmere: line 3: x: a reading is a whole number of at most 39 digits\n";
  const Case cases[] = {
      {{"2110\r3000\rx\r2110"}, "2110\t60\n3000\t91\n2110\t60\n", x},
      {{"2110\r", "\n3000\r\nx\n2110\r"}, "2110\t60\n3000\t91\n2110\t60\n", x},
      {{"2110\r", "\r", "x\r\r\n2110"}, "2110\t60\n2110\t60\n", x},  // a blank line between
      {{"2110\r", "", "\n", "3000\n\r"}, "2110\t60\n3000\t91\n", ""},
  };
  for (const Case& c : cases) {
    TextSource in(c.pieces);
    TextSink out;
    std::ostringstream err;
    AnswerQuestion(sp, {in, false, out, err});
    EXPECT_EQ(out.Text(), c.out) << testing::PrintToString(c.pieces);
    EXPECT_EQ(err.str(), c.err) << testing::PrintToString(c.pieces);
  }
}

// Standard input in the forms the program writes, and as a person types it.
TEST(CommandLine, InputInTheProgramsOwnForms) {
  const std::vector<std::string_view> sp = {"-t", "T-60", "-s", "SP"};
  const std::vector<std::string_view> left = {"-t", "T-60", "-s", "SP", "--left"};
  const std::vector<std::string_view> at = {"-t", "T-60", "-s", "SP", "--at"};
  const std::string ones(5000, '1');
  struct Case {
    std::vector<std::string_view> args;
    std::string input;
    Result result;
  };
  const Case cases[] = {
      // Its own answers fed back: the first field is the value, the header passed over.
      {sp, "reading,minutes\n2110,60\n3000,91\n", Out("2110\t60\n3000\t91\n")},
      {sp, "2110\t60\n 3000 \t91\r\n", Out("2110\t60\n3000\t91\n")},
      {left, "reading,minutes left\n2090,1\n", Out("2090\t1\n")},
      {at, "minutes,reading\n60,2091\n", Out("60\t2091\n")},
      // Another question's header: its values are not this one's (minutes are no readings).
      {left, "reading,minutes\n2110,60\n",
       Err("line 1: reading,minutes: the header of another question's answers")},
      {sp, "minutes,reading\n60,2091\n",
       Err("line 1: minutes,reading: the header of another question's answers")},
      // A header is one only on line 1.
      {sp,
       "2110\nreading,minutes\n",
       {"2110\t60\n",
        "quillmere: line 2: reading: a reading is a whole number of at most 39 digits\n", 2}},
      {sp, ",60\n", Err("line 1: \"\": a reading is a whole number of at most 39 digits")},
      // A byte-order mark at the start, and only there.
      {sp,
       "\xef\xbb\xbf"
       "2110\n",
       Out("2110\t60\n")},
      {sp, "\xef\xbb\xbfreading,minutes\n2110,60\n", Out("2110\t60\n")},
      {sp,
       "2110\n\xef\xbb\xbf"
       "3000\n",
       {"2110\t60\n",
        "quillmere: line 2: \\xef\\xbb\\xbf3000: a reading is a whole number of at most 39 "
        "digits\n",
        2}},
      // A line too long for any value is refused by its start; the next is answered.
      {sp,
       "2110," + ones + "\n3000\n",  // a value in its first field changes nothing
       {"3000\t91\n",
        "quillmere: line 1: 2110," + std::string(40, '1') +
            "...: a reading is a whole number of at most 39 digits\n",
        2}},
      {sp,
       ones + ",60\n2110\n",
       {"2110\t60\n",
        "quillmere: line 1: " + std::string(45, '1') +
            "...: a reading is a whole number of at most 39 digits\n",
        2}},
      // "-" is standard input, where it stands; blanks around an argument go.
      {{"-t", "T-60", "-s", "SP", "2110", "-", " 3000\t"},
       "1111\n",
       Out("2110\t60\n1111\t30\n3000\t91\n")},
      {{"-t", "T-60", "-s", "SP", "-", "-"}, "2110\n", Out("2110\t60\n")},
      {{"-t", "T-60", "-s", "SP", "--fit", "-", "30"},
       "",
       Err("-: a reading is a whole number of at most 39 digits")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Answer(c.args, c.input), c.result) << testing::PrintToString(c.input);
  }
  // With standard input a terminal, "-" still reads it.
  TextSource in({"2110\n"});
  TextSink out;
  std::ostringstream err;
  const std::vector<std::string_view> dash = {"-t", "T-60", "-s", "SP", "-"};
  EXPECT_EQ(AnswerQuestion(std::get<Question>(ReadArguments(dash)), {in, true, out, err}), 0);
  EXPECT_EQ(out.Text(), "2110\t60\n");
}

// Answers go out in blocks, and whenever the input waits; a failed read is said.
TEST(CommandLine, BlocksAndFlushesAsTheInputComes) {
  const Question question =
      std::get<Question>(ReadArguments(std::vector<std::string_view>{"-t", "T-60", "-s", "SP"}));
  auto run = [&](std::vector<std::string> pieces, int error = 0) {
    TextSource in(std::move(pieces), error);
    TextSink out;
    std::ostringstream err;
    const int status = AnswerQuestion(question, {in, false, out, err});
    return std::tuple(out.Writes(), err.str(), status);
  };
  // Each piece waits for the reader: what came before it has gone out.
  EXPECT_EQ(run({"2110\n", "3000\n2110\n", "30"}),
            std::tuple(std::vector<std::size_t>{8, 24, 29}, std::string(), 0));
  // All at once: one write per block of 64 KB, the last at the end.
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "2110\n";  // 160,000 bytes of answers
  EXPECT_EQ(run({lines}),
            std::tuple(std::vector<std::size_t>{65536, 131072, 160000}, std::string(), 0));
  EXPECT_EQ(run({"2110\n"}, EIO),
            std::tuple(std::vector<std::size_t>{8},
                       "quillmere: standard input: " + std::string(std::strerror(EIO)) + "\n", 2));
}

TEST(CommandLine, AFailedWriteEndsTheAnswersWithItsReason) {
  const std::vector<std::string_view> args = {"-t", "T-60", "-s", "SP"};
  const Invocation invocation = ReadArguments(args);
  ASSERT_TRUE(std::holds_alternative<Question>(invocation));
  const Question& question = std::get<Question>(invocation);
  struct Case {
    std::size_t room;  // what the sink takes before it fails
    int error;
  };
  // Within the first block and some blocks on: the sink's reason, once.
  for (const Case c : {Case{0, ENOSPC}, Case{200000, EPIPE}}) {
    std::string lines;
    for (int i = 0; i < 200000; ++i) lines += "2110\n";
    TextSource in({lines});
    TextSink out(c.room, c.error);
    std::ostringstream err;
    EXPECT_EQ(AnswerQuestion(question, {in, false, out, err}), 2);
    EXPECT_EQ(err.str(),
              "quillmere: standard output: " + std::string(std::strerror(c.error)) + "\n");
    EXPECT_EQ(out.Text().size(), c.room);
  }
}

// ---------------------------------------------------------------------------
// The same minutes as the screens show.

// The minutes on row 22 after the full-screen program converted `reading`.
std::string ScreenMinutes(std::string_view setup_keys, std::string_view reading) {
  HeadlessHost host;
  host.TypeKeys(std::string(" ") + std::string(setup_keys) + std::string(reading) + "\r");
  RunProgram(host);
  const std::string row = host.Row(22);
  const std::size_t is = row.find(" is ", row.find("Counter Value of"));
  if (is == std::string::npos) return "no result line: " + row;
  const std::size_t start = row.find_first_not_of(' ', is + 4);
  return row.substr(start, row.find(' ', start) - start);
}

TEST(CommandLine, MinutesAgreeWithTheScreens) {
  struct Setup {
    std::string_view keys;  // tape, speed and one-hour answers
    std::vector<std::string_view> args;
    std::vector<std::string_view> readings;
  };
  const std::vector<std::string_view> small = {"1", "11", "999", "2110", "3500", "9999"};
  const Setup setups[] = {
      // The largest readings reach the minutes that print in exponent form.
      {"60\r2\r\r", {"-t", "T-60", "-s", "SP"}, {"16777217", "99999999999999999999"}},
      {"60\r2\r\r", {"-t", "T-60", "-s", "SP"}, small},
      {"60\r6\r\r", {"-t", "T-60", "-s", "SLP"}, small},
      {"120\r4\r700\r", {"-t", "T-120", "-s", "EP", "-H", "700"}, small},
      {"120\r6\r7\r", {"-t", "T-120", "-s", "6", "-H", "7"}, small},
      {"60\r2\r123456789012345678901\r",
       {"-t", "T-60", "-s", "SP", "-H", "123456789012345678901"},
       {"1", "123456789", "99999999999999999999", "123456789012345678901"}},
  };
  for (const Setup& setup : setups) {
    for (std::string_view reading : setup.readings) {
      std::vector<std::string_view> args = setup.args;
      args.push_back(reading);
      const Result line = Answer(args);
      ASSERT_EQ(line.status, 0) << line.err;
      const std::string minutes = line.out.substr(reading.size() + 1);
      EXPECT_EQ(minutes, ScreenMinutes(setup.keys, reading) + "\n") << setup.keys << " " << reading;
    }
  }
}

// Many readings in one run of the screens: the minutes of each result line
// there, against the command line's answers to the same readings.
TEST(CommandLine, EveryReadingToPastTheEndAgreesWithTheScreens) {
  struct Setup {
    std::string_view keys;
    std::vector<std::string_view> args;
    int last_reading;
    int every;
  };
  const Setup setups[] = {
      {"60\r2\r\r", {"-t", "T-60", "-s", "SP"}, 2300, 1},
      {"120\r6\r\r", {"-t", "T-120", "-s", "SLP"}, 9500, 7},
      {"120\r4\r700\r", {"-t", "T-120", "-s", "LP", "-H", "700"}, 2000, 3},
      {"60\r4\r99999\r", {"-t", "T-60", "-s", "EP", "-H", "99999"}, 240000, 997},
  };
  for (const Setup& setup : setups) {
    std::string keys(" ");  // past the title
    keys += setup.keys;
    std::string lines;
    for (int c = 1; c <= setup.last_reading; c += setup.every) {
      keys += std::to_string(c) + "\r";
      lines += std::to_string(c) + "\n";
    }
    // The result line of each reading, once it is whole on the screen.
    std::map<std::string, std::string> screen;
    HeadlessHost host;
    host.OnFlush([&](HeadlessHost& h) {
      const std::string row = h.Row(22) + h.Row(23);
      const std::size_t of = row.find("Counter Value of ");
      if (of == std::string::npos || row.find(" minutes into the tape") == std::string::npos)
        return;
      std::istringstream words(row.substr(of + 17));
      std::string reading, is, minutes;
      words >> reading >> is >> minutes;
      screen[reading] = minutes;
    });
    host.TypeKeys(keys);
    RunProgram(host);

    const Result answers = Answer(setup.args, lines);
    ASSERT_EQ(answers.status, 0) << answers.err;
    std::istringstream out(answers.out);
    int compared = 0;
    for (std::string line; std::getline(out, line); ++compared) {
      const std::size_t tab = line.find('\t');
      const std::string reading = line.substr(0, tab);
      ASSERT_EQ(screen[reading], line.substr(tab + 1)) << setup.keys << " " << reading;
    }
    EXPECT_EQ(compared, (setup.last_reading - 1) / setup.every + 1);
  }
}

// ---------------------------------------------------------------------------
// The real program, with standard input and output redirected.

std::string Slurp(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the program with `stdin_fd` as its standard input.
Result RunProgramWith(const std::vector<std::string>& args, int stdin_fd) {
  char out_path[] = "/tmp/quillmere_cl_outXXXXXX";
  char err_path[] = "/tmp/quillmere_cl_errXXXXXX";
  const int out_fd = mkstemp(out_path);
  const int err_fd = mkstemp(err_path);
  const pid_t pid = fork();
  if (pid == 0) {
    if (stdin_fd < 0) close(0);  // as a shell's <&- leaves it
    if (stdin_fd >= 0) dup2(stdin_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    test::ExecProgram(QUILLMERE_PROGRAM, args);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  close(out_fd);
  close(err_fd);
  Result result{Slurp(out_path), Slurp(err_path),
                WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
  unlink(out_path);
  unlink(err_path);
  return result;
}

TEST(CommandLine, TheProgramAnswersThroughPipesAndFiles) {
  char in_path[] = "/tmp/quillmere_cl_inXXXXXX";
  const int in_fd = mkstemp(in_path);
  const std::string lines = "2110\r\n\nx\n3000\n";
  ASSERT_EQ(write(in_fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  lseek(in_fd, 0, SEEK_SET);
  EXPECT_EQ(
      RunProgramWith({"-t", "T-60", "-s", "SP"}, in_fd),
      (Result{"2110\t60\n3000\t91\n",
              "quillmere: line 3: x: a reading is a whole number of at most 39 digits\n", 2}));
  close(in_fd);
  unlink(in_path);

  const int null_fd = open("/dev/null", O_RDONLY);
  EXPECT_EQ(RunProgramWith({"-t", "T-60", "-s", "SP", "--fit", "3000", "0"}, null_fd),
            Out("3000\t0\tdoes not fit: 31 minutes short\n", 1));
  close(null_fd);

  // Standard output on a full disk.
  const int full_fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(full_fd, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(full_fd, 1);
    dup2(open("/dev/null", O_WRONLY), 2);  // the message is tested above
    execl(QUILLMERE_PROGRAM, QUILLMERE_PROGRAM, "-t", "T-60", "-s", "SP", "2110", nullptr);
    _exit(127);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 2) << wait_status;
  close(full_fd);
}

// A read that fails is no end of the input: it is said, with status 2.
TEST(CommandLine, TheProgramReportsAFailedRead) {
  const std::vector<std::string> sp = {"-t", "T-60", "-s", "SP"};
  EXPECT_EQ(RunProgramWith(sp, -1), Err("standard input: Bad file descriptor"));
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(RunProgramWith(sp, folder), Err("standard input: Is a directory"));
  close(folder);
}

// The program between two pipes: `input` written, then its output read
// until `until` has arrived (or the pipe ends, or a generous deadline).
class PipedProgram {
 public:
  explicit PipedProgram(const std::vector<std::string>& args) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      test::ExecProgram(QUILLMERE_PROGRAM, args);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1], out_ = out[0], err_ = err[0];
  }
  ~PipedProgram() {
    CloseInput();
    for (int fd : {out_, err_}) close(fd);
    if (pid_ > 0) Wait();
  }
  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(in_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void CloseOutput() {
    close(out_);
    out_ = -1;
  }
  // What arrives on standard output until it holds `until`.
  std::string ReadUntil(std::string_view until) {
    std::string text;
    while (text.find(until) == std::string::npos) {
      pollfd fd = {out_, POLLIN, 0};
      if (poll(&fd, 1, 20000) <= 0) break;  // a hang fails the test, not the run
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  std::string Errors() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }
  // The exit status, and the peak resident size in kB.
  std::pair<int, long> Wait() {
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};

// A pipe that pauses gets each answer at once, with its input still open.
TEST(CommandLine, TheProgramAnswersAPipeAsItComes) {
  PipedProgram program({"-t", "T-60", "-s", "SP"});
  ASSERT_TRUE(program.Write("2110\n"));
  EXPECT_EQ(program.ReadUntil("\n"), "2110\t60\n");
  ASSERT_TRUE(program.Write("3000\n"));
  EXPECT_EQ(program.ReadUntil("\n"), "3000\t91\n");
  program.CloseInput();
  EXPECT_EQ(program.Wait().first, 0);
}

// With SIGPIPE ignored, as Python's subprocess leaves it, output to a pipe
// whose reader has gone fails: the program stops there and says why.
TEST(CommandLine, TheProgramStopsWhenItsReaderHasGone) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  // Inherited across exec; here too, the writes below end by EPIPE.
  sigaction(SIGPIPE, &ignore, &before);
  PipedProgram program({"-t", "T-60", "-s", "SP"});
  ASSERT_TRUE(program.Write("2110\n"));
  EXPECT_EQ(program.ReadUntil("\n"), "2110\t60\n");
  program.CloseOutput();
  // Input keeps coming, as from `yes`: the program must end all the same,
  // long before 20 MB of it.
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "2110\n";
  int writes = 0;
  while (writes < 4000 && program.Write(lines)) ++writes;
  sigaction(SIGPIPE, &before, nullptr);
  EXPECT_LT(writes, 4000);
  program.CloseInput();
  EXPECT_EQ(program.Errors(), "quillmere: standard output: Broken pipe\n");
  EXPECT_EQ(program.Wait().first, 2);
}

// A line of 400 MB is refused after a bounded prefix, in flat memory, and the
// next line is answered. Under the sanitizers memory is theirs to measure.
TEST(CommandLine, AHugeLineIsRefusedInFlatMemory) {
  if (QUILLMERE_ASSERTS_LIVE) GTEST_SKIP() << "the Release stage measures memory";
  PipedProgram program({"-t", "T-60", "-s", "SP"});
  const std::string chunk(1 << 20, '1');
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(program.Write(chunk));
  ASSERT_TRUE(program.Write("\n2110\n"));
  program.CloseInput();
  EXPECT_EQ(program.ReadUntil("never"), "2110\t60\n");
  EXPECT_EQ(program.Errors(), "quillmere: line 1: " + std::string(45, '1') +
                                  "...: a reading is a whole number of at most 39 digits\n");
  const auto [status, peak_kb] = program.Wait();
  EXPECT_EQ(status, 2);
  // Under an emulator the figure is the emulator's own as well.
  if (!QUILLMERE_EMULATED) {
    EXPECT_LT(peak_kb, 16 * 1024);
  }
}

// The program on `args` with standard input from `input_fd` and standard
// output to /dev/null, started now; Finish gives its status, peak resident
// size in kB and standard error.
class QuietRun {
 public:
  QuietRun(const std::vector<std::string>& args, int input_fd) {
    char err_path[] = "/tmp/quillmere_cl_errXXXXXX";
    const int err_fd = mkstemp(err_path);
    err_path_ = err_path;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input_fd, 0);
      dup2(open("/dev/null", O_WRONLY), 1);
      dup2(err_fd, 2);
      test::ExecProgram(QUILLMERE_PROGRAM, args);
    }
    close(err_fd);
  }
  std::tuple<int, long, std::string> Finish() {
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    std::string err = Slurp(err_path_.c_str());
    unlink(err_path_.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss, err};
  }

 private:
  pid_t pid_ = -1;
  std::string err_path_;
};

// A label list is read as a stream within the manual's bounds: an endless
// one is refused at its first line past 64 KiB, a million labels make a
// chapter file in every format in flat memory, and on standard input no
// more is read than the bound and a little buffering.
TEST(CommandLine, ALabelListIsReadAsAStreamInFlatMemory) {
  if (QUILLMERE_ASSERTS_LIVE) GTEST_SKIP() << "the Release stage measures memory";
  const std::vector<std::string> t120 = {"-t", "T-120", "-s", "SP", "--chapters"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = t120;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const long most_kb = QUILLMERE_EMULATED ? 1 << 30 : 16 * 1024;
  const std::string too_long = ": longer than 64 KiB (65,536 bytes): a list holds shorter labels\n";
  const int null_fd = open("/dev/null", O_RDONLY);
  for (const char* endless : {"/dev/zero", "/dev/urandom"}) {
    const auto [status, peak_kb, err] = QuietRun(with({endless}), null_fd).Finish();
    EXPECT_EQ(status, 2) << endless;
    EXPECT_TRUE(err.starts_with("quillmere: " + std::string(endless) + ", line ")) << err;
    EXPECT_LT(peak_kb, most_kb) << endless;
  }
  EXPECT_EQ(std::get<2>(QuietRun(with({"/dev/zero"}), null_fd).Finish()),
            "quillmere: /dev/zero, line 1" + too_long);

  char list_path[] = "/tmp/quillmere_cl_listXXXXXX";
  const int list_fd = mkstemp(list_path);
  {
    std::string list = "reading,title\n";
    for (int i = 0; i < 1'000'000; ++i) {
      list += std::to_string(i / 200) + ",Programme " + std::to_string(i) + "\n";
    }
    ASSERT_EQ(write(list_fd, list.data(), list.size()), static_cast<ssize_t>(list.size()));
  }
  std::vector<QuietRun> runs;
  const std::vector<std::string> formats = {"ffmetadata", "mkv", "vtt", "text", "csv", "ogm"};
  // 200 labels a reading, of one time each: joined, as they must be.
  for (const std::string& format : formats) {
    runs.emplace_back(with({list_path, "--join-equal", "--format", format}), null_fd);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto [status, peak_kb, err] = runs[i].Finish();
    EXPECT_EQ(status, 0) << formats[i] << ": " << err;
    EXPECT_LT(peak_kb, most_kb) << formats[i];
  }
  close(list_fd);
  unlink(list_path);
  close(null_fd);

  // 100 MB of digits on one line of standard input: refused once past the
  // bound, having taken no more than it and the pipe's buffers.
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  QuietRun run(with({"-"}), in[0]);
  close(in[0]);
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  const std::string chunk(1 << 16, '1');
  std::size_t taken = 0;
  while (taken < (100u << 20)) {
    const ssize_t n = write(in[1], chunk.data(), chunk.size());
    if (n <= 0) break;
    taken += static_cast<std::size_t>(n);
  }
  close(in[1]);
  sigaction(SIGPIPE, &before, nullptr);
  const auto [status, peak_kb, err] = run.Finish();
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "quillmere: standard input, line 1" + too_long);
  EXPECT_LT(taken, 1u << 20);
  EXPECT_LT(peak_kb, most_kb);
}

// Standard input on a terminal: a usage line, and the terminal's mode is
// exactly as it was.
TEST(CommandLine, TheProgramLeavesATerminalOnStandardInputAlone) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  EXPECT_EQ(RunProgramWith({"-t", "T-60", "-s", "SP"}, slave),
            Usage("no readings given, and standard input is a terminal"));
  EXPECT_EQ(RunProgramWith({"-t", "T-60", "-s", "SP", "2110"}, slave), Out("2110\t60\n"));

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  close(slave);
  close(master);
}

// The fit of H, whose table the answers' own tests give in full; here the
// settings it refuses and the warning beside its answer.
TEST(CommandLine, CalibrationFromKnownPoints) {
  const Result early = Answer(
      {"-t", "T-120", "-s", "SP", "--format", "csv", "--calibrate", "1000=12:20", "2000=0:27:05"});
  EXPECT_EQ(early.status, 0);
  EXPECT_TRUE(early.out.starts_with("hour,reading,known,model,difference\n")) << early.out;
  // Both fits' differences, then the warning.
  EXPECT_EQ(early.err,
            "quillmere: fitted -H 3588 to 2 known points: root-mean-square difference 24.2 s; a "
            "curve (--curve) gives 0.0 s\n"
            "quillmere: every known time is below half the tape's length: answers beyond them are "
            "extrapolated\n");
  ExpectAll({
      {{"-t", "T-120", "-s", "SP", "-H", "3500", "--calibrate", "1000=12:20"},
       Usage("--calibrate finds the one-hour reading: give it no -H")},
      {{"-t", "T-120", "-s", "SP", "--calibrate", "1000=12:20", "1000=12:21"},
       Err("--calibrate: reading 1000 is given two times, 0:12:20 and 0:12:21")},
      {{"-t", "T-120", "-s", "SP", "--calibrate", "1000=12:70"},
       Err("--calibrate 1000=12:70: the time is not M, M:SS or H:MM:SS")},
      {{"-t", "T-120", "-s", "SP", "--calibrate"},
       Err("--calibrate: no known points: give them as READING=TIME, as 1000=0:12:20")},
  });
}

TEST(CommandLine, ChaptersFromALabelList) {
  const std::string list = "reading,title\n0,News\n1000,\"Film, part 1\"\n";
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--chapters", "-", "--format", "csv"}, list),
            (Result{"reading,start,end,title\n0,0:00:00.000,0:12:05.103,News\n"
                    "1000,0:12:05.103,2:00:00.000,\"Film, part 1\"\n",
                    "quillmere: times from the model, which counts whole blocks of 10 of its "
                    "counter steps (10 of this counter's): 6.1 s apart at the start of the tape, "
                    "19.6 s at its end\n",
                    0}));
  const Result vtt = Answer({"-t", "T-120", "-s", "SP", "--capture-start", "1000", "--end", "3300",
                             "--chapters", "-", "--format", "VTT"},
                            "1000,Film\n");
  EXPECT_EQ(vtt.status, 0);
  EXPECT_NE(vtt.out.find("\n00:00:00.000 --> 00:43:04.848\nFilm\n"), std::string::npos) << vtt.out;
  ExpectAll({
      {{"-t", "T-120", "-s", "SP", "--chapters"},
       Usage("--chapters needs one label list: a file, or - for standard input")},
      {{"-t", "T-120", "-s", "SP", "--chapters", "/nonexistent/labels.csv"},
       Err("/nonexistent/labels.csv: No such file or directory")},
      {{"-t", "T-120", "-s", "SP", "--chapters", "/"}, Err("/: Is a directory")},
      {{"-t", "T-120", "-s", "SP", "--end", "100", "200"}, Usage("--end goes with --chapters")},
      {{"-t", "T-120", "-s", "SP", "--chapters", "-", "--format", "srt"},
       Err("--format srt: ffmetadata, mkv, vtt, text, csv or ogm is expected")},
  });
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--chapters", "-"}, "0,A\n2000,B\n1500,C\n"),
            Err("standard input, line 3: reading 1500 comes before the one above it, 2000"));
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--chapters", "-"}, "0,A\n9000,B\n"),
            Err("standard input, line 2: reading 9000 is past the tape's length, 120 minutes"));
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--chapters", "-"}, "0,A\n1000,\n"),
            Err("standard input, line 2: the title is empty"));
}

// A capture that began inside the second label's programme, 2 s before the
// counter showed 500, and ran 50 minutes: the labels outside it are named
// on standard error, which still ends with status 0.
TEST(CommandLine, ChaptersFitTheCapture) {
  const std::string list = "# the box's label\n0,Intro\n300,News\n1000,Film\n3300,Late\n";
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--capture-start", "500", "--offset", "2",
                    "--duration", "2900.0004", "--chapters", "-", "--format", "text"},
                   list),
            (Result{"0:00 News\n6:35 Film\n",
                    "quillmere: standard input, line 2: reading 0, \"Intro\", is left out: the "
                    "capture begins after its programme\n"
                    "quillmere: standard input, line 5: reading 3300, \"Late\", is left out: it "
                    "starts at 0:49:39.607, at or past the capture's end at 0:48:20.000\n"
                    "quillmere: times from the model, which counts whole blocks of 10 of its "
                    "counter steps (10 of this counter's): 6.1 s apart at the start of the tape, "
                    "19.6 s at its end\n",
                    0}));
  ExpectAll({
      {{"-t", "T-120", "-s", "SP", "--offset", "5", "200"}, Usage("--offset goes with --chapters")},
      {{"-t", "T-120", "-s", "SP", "--join-equal", "200"},
       Usage("--join-equal goes with --chapters")},
      {{"-t", "T-120", "-s", "SP", "--chapters", "-", "--offset", "1:2"},
       Err("--offset 1:2: an offset is a time, with - in front when the capture began after the "
           "moment it is measured from: H:MM:SS or M:SS with an optional .mmm, or seconds (12.5)")},
      {{"-t", "T-120", "-s", "SP", "--chapters", "-", "--duration", "0"},
       Err("--duration 0: a duration is a time above 0: H:MM:SS or M:SS with an optional .mmm, "
           "or seconds, as ffprobe prints them (5400.023)")},
  });
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--chapters", "-"}, "0:00,Intro\n"),
            Err("standard input, line 1: 0:00 is a time; a label list takes counter readings"));
  const Result joined =
      Answer({"-t", "T-120", "-s", "SP", "--chapters", "-", "--join-equal", "--format", "text"},
             "1231,Reception\n1233,First dance\n");
  EXPECT_EQ(joined.out, "15:35 Reception / First dance\n");
}

// On a fitted curve and across a speed change, the capture's start, offset
// and duration move the chapters as on the built-in model: each start is its
// time from the counter's zero less the capture start's, plus the offset,
// and the last ends at the duration.
TEST(CommandLine, ChaptersFitTheCaptureOnEveryKindOfTape) {
  const std::string list = "0,News\n1200,Film\n2600,Weather\n4000,Late\n";
  auto starts = [](const std::string& csv) {
    std::vector<std::int64_t> ms;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
      const std::string start = line.substr(line.find(',') + 1, 12);  // H:MM:SS.mmm
      ms.push_back(((std::stoll(start.substr(0, 1)) * 60 + std::stoll(start.substr(2, 2))) * 60 +
                    std::stoll(start.substr(5, 2))) *
                       1000 +
                   std::stoll(start.substr(8, 3)));
    }
    return ms;
  };
  const std::vector<std::vector<std::string_view>> tapes = {
      {"-t", "T-180", "-s", "SP", "-k", "1200=0:15:40", "-k", "4000=1:07:05", "-k", "7100=2:24:50"},
      {"-t", "T-120", "-s", "SP", "--then", "2890=EP"},
  };
  for (const std::vector<std::string_view>& tape : tapes) {
    std::vector<std::string_view> plain = tape, moved = tape;
    for (std::string_view a : {"--chapters", "-", "--format", "csv"}) {
      plain.push_back(a);
      moved.push_back(a);
    }
    for (std::string_view a :
         {"--capture-start", "1200", "--offset", "-1.25", "--duration", "45:00"}) {
      moved.push_back(a);
    }
    const Result whole = Answer(plain, list), shifted = Answer(moved, list);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(shifted.status, 0) << shifted.err;
    const std::vector<std::int64_t> from_zero = starts(whole.out), in_capture = starts(shifted.out);
    ASSERT_EQ(from_zero.size(), 4u);
    // Film begins the capture; Weather and Late follow, each as far on as
    // before, 1.25 s earlier; the capture ends after 45 minutes, before Late.
    ASSERT_EQ(in_capture.size(), 2u) << shifted.out;
    EXPECT_EQ(in_capture[0], 0);
    // (Each is rounded to the millisecond once: the difference of two
    // rounded times may lie one off.)
    EXPECT_NEAR(static_cast<double>(in_capture[1]),
                static_cast<double>(from_zero[2] - from_zero[1] - 1250), 1.0)
        << tape[1];
    EXPECT_TRUE(shifted.out.ends_with(",0:45:00.000,Weather\n")) << shifted.out;
    EXPECT_NE(shifted.err.find("reading 0, \"News\", is left out"), std::string::npos);
  }
}

// The first reading on another recorder with as much tape before it: as
// many steps fewer as its hour is shorter, to the block.
TEST(CommandLine, ReadingsOnAnotherRecorder) {
  ExpectAll({
      {{"-t", "T-120", "-s", "SP", "--to-hour", "3500", "0", "1000", "3500"},
       Out("0\t0\n1000\t991\n3500\t3491\n")},
      {{"-t", "T-120", "-s", "SP", "-H", "3500", "--to-hour", "3400", "1000"}, Out("1000\t963\n")},
      {{"-t", "T-120", "-s", "SP", "--to-hour", "3400", "x"},
       Err("x: a reading is a whole number of at most 39 digits")},
      {{"-t", "T-120", "-s", "SP", "--to-hour", "12345678901234567890123", "1"},
       Err("--to-hour 12345678901234567890123: a one-hour reading is a whole number of at most 21 "
           "digits")},
      {{"-t", "T-120", "-s", "SP", "--to-hour"},
       Usage("--to-hour needs the other recorder's one-hour reading")},
  });
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "--to-hour", "3600"}, "1000\n2000\n"),
            Out("1000\t1020\n2000\t2048\n"));
}

// Known points exactly on t(C) = 0.75 C + C^2 / 16000 seconds: the fit
// recovers the curve to rounding, so every answer can be worked out here in
// exact integers, apart from the program's doubles.
constexpr std::string_view kOnTheCurve[] = {"-k", "1000=13:32.500", "-k", "4000=1:06:40",
                                            "-k", "8000=2:46:40"};
std::int64_t ExactMinutes(std::int64_t c) { return (12000 * c + c * c + 480000) / 960000; }
std::int64_t ExactFirst(std::int64_t minutes) {
  std::int64_t c = 1;
  while (ExactMinutes(c) < minutes) ++c;
  return c;
}

std::vector<std::string_view> OnT180(std::vector<std::string_view> args) {
  std::vector<std::string_view> all = {"-t", "T-180", "-s", "SP"};
  all.insert(all.end(), std::begin(kOnTheCurve), std::end(kOnTheCurve));
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

constexpr std::string_view kCurveSummary =
    "quillmere: fitted a curve to 3 known points, t = a C + b C^2 with a = 0.75 s, b = 6.25e-05 "
    "s: root-mean-square difference 0.0 s\n";

TEST(CommandLine, EveryQuestionOnAFittedCurve) {
  const std::string summary(kCurveSummary);
  auto n = [](std::int64_t x) { return std::to_string(x); };
  // The minutes, and a reading past the tape's nominal 180 minutes noted.
  EXPECT_EQ(
      Answer(OnT180({"0", "999", "4000", "9000", "9500"})),
      (Result{"0\t0\n999\t" + n(ExactMinutes(999)) + "\n4000\t67\n9000\t" + n(ExactMinutes(9000)) +
                  "\n9500\t" + n(ExactMinutes(9500)) + "\n",
              summary + "quillmere: reading 9000 lies past the tape's nominal length, 180 minutes: "
                        "answered from the curve\n",
              0}));
  // --at, each answer checked against its neighbour below; none falls on a
  // half minute exactly (59 does, at 3600), where the fit's last bit decides.
  std::string at_out;
  for (std::int64_t m : {0, 1, 58, 60, 61, 180, 200}) {
    const std::int64_t c = ExactFirst(m);
    ASSERT_NE((12000 * c + c * c + 480000) % 960000, 0) << m;
    if (c > 1) {
      ASSERT_LT(ExactMinutes(c - 1), m);
    }
    at_out += n(m) + "\t" + n(c) + "\n";
  }
  EXPECT_EQ(
      Answer(OnT180({"--at", "0", "1", "58", "60", "61", "180", "200"})),
      (Result{at_out,
              summary + "quillmere: 200 minutes lie past the tape's nominal length, 180 minutes: "
                        "answered from the curve\n",
              0}));
  EXPECT_EQ(Answer(OnT180({"--chart", "--step", "60"})),
            (Result{"T-180 at SP, fitted curve\nminutes  reading\n      0        0\n     60     " +
                        n(ExactFirst(60)) + "\n    120     " + n(ExactFirst(120)) +
                        "\n    180     " + n(ExactFirst(180)) + "\n",
                    summary, 0}));
  EXPECT_EQ(Answer(OnT180({"--left", "4000"})), (Result{"4000\t113\n", summary, 0}));
  const std::int64_t end = ExactFirst(67 + 60);
  EXPECT_EQ(Answer(OnT180({"--fit", "4000", "60"})),
            (Result{"4000\t60\t" + n(end) + "\t" + n(180 - ExactMinutes(end)) + "\n", summary, 0}));
  EXPECT_EQ(Answer(OnT180({"--fit", "4000", "114"})),
            (Result{"4000\t114\tdoes not fit: 1 minute short\n", summary, 1}));
  // Chapters start at the curve's times to the millisecond: 812.5 s, 4000 s.
  EXPECT_EQ(
      Answer(OnT180({"--chapters", "-", "--format", "csv"}), "0,A\n1000,B\n4000,C\n"),
      (Result{"reading,start,end,title\n0,0:00:00.000,0:13:32.500,A\n"
              "1000,0:13:32.500,1:06:40.000,B\n4000,1:06:40.000,3:00:00.000,C\n",
              summary + "quillmere: times from this recorder's own curve, fitted to known points, "
                        "to the millisecond\n",
              0}));
  // A label past the nominal length is noted, not refused: the last chapter
  // then ends where it starts (t(9000) = 11812.5 s).
  EXPECT_EQ(
      Answer(OnT180({"--chapters", "-", "--format", "csv"}), "0,A\n9000,B\n"),
      (Result{"reading,start,end,title\n0,0:00:00.000,3:16:52.500,A\n"
              "9000,3:16:52.500,3:16:52.500,B\n",
              summary + "quillmere: times from this recorder's own curve, fitted to known points, "
                        "to the millisecond\nquillmere: reading 9000 lies past the tape's nominal "
                        "length, 180 minutes\n",
              0}));
  // --calibrate takes the points as its values.
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--calibrate", "1000=13:32.500", "4000=1:06:40",
                    "8000=2:46:40"}),
            (Result{"T-180 at SP: t = a C + b C^2 fits best with a = 0.75 s, b = 6.25e-05 s; "
                    "differences in seconds\n"
                    "reading        known    curve  difference\n"
                    "   1000  0:13:32.500  0:13:33         0.0\n"
                    "   4000      1:06:40  1:06:40         0.0\n"
                    "   8000      2:46:40  2:46:40         0.0\n"
                    "root-mean-square difference 0.0 s\n"
                    "with each point left out in turn, the minutes move by up to 0 minutes at "
                    "reading 8000 and 0 minutes at reading " +
                        n(ExactFirst(180)) + " (the tape's end)\n",
                    "", 0}));
}

// Early points on a curve: the same warning as for -H, and with two points
// no spread (the curve goes through both).
TEST(CommandLine, ACurvesCalibrationWarnsOfExtrapolation) {
  const Result early =
      Answer({"-t", "E-240", "-s", "SP", "--calibrate", "1000=13:32.500", "4000=1:06:40"});
  EXPECT_EQ(early.status, 0);
  EXPECT_EQ(early.out,
            "E-240 at SP: t = a C + b C^2 fits best with a = 0.75 s, b = 6.25e-05 s; "
            "differences in seconds\n"
            "reading        known    curve  difference\n"
            "   1000  0:13:32.500  0:13:33         0.0\n"
            "   4000      1:06:40  1:06:40         0.0\n"
            "root-mean-square difference 0.0 s\n");
  EXPECT_EQ(early.err,
            "quillmere: every known time is below half the tape's length: answers beyond them are "
            "extrapolated\n");
}

// A supply reel's counter (b < 0) rises only to its peak, here at reading
// 10000 and 83 1/3 minutes, before a T-90's end; a linear counter (b = 0)
// gives C / 120 minutes at 0.5 s a count.
TEST(CommandLine, ASupplyReelsCurveEndsAtItsPeakAndALinearCounterIsStraight) {
  const std::vector<std::string_view> supply = {
      "-t", "T-90", "-s", "SP", "-k", "2000=30:00", "-k", "5000=1:02:30", "-k", "8000=1:20:00"};
  auto with = [](std::vector<std::string_view> args, std::vector<std::string_view> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string summary =
      "quillmere: fitted a curve to 3 known points, t = a C + b C^2 with a = 1 s, b = -5e-05 s: "
      "root-mean-square difference 0.0 s\n";
  EXPECT_EQ(Answer(with(supply, {"9999", "10001"})),
            (Result{"9999\t83\n",
                    summary + "quillmere: 10001: past the tape's end (the curve fitted "
                              "to the known points rises no further)\n",
                    2}));
  // t = C - C^2 / 20000 reaches 83 minutes (4950 s, halves up) first at 9000.
  EXPECT_EQ(Answer(with(supply, {"--at", "83", "84"})),
            (Result{"83\t9000\n",
                    summary + "quillmere: 84: no reading reaches that many minutes (the "
                              "most is 83)\n",
                    2}));
  EXPECT_EQ(
      Answer(with(supply, {"--chart", "--step", "40", "--format", "csv"})),
      (Result{"minutes,reading\n0,0\n40,2748\n80,7856\n",
              summary + "quillmere: the curve's peak comes before the tape's length, 90 minutes: "
                        "the chart stops at 80\n",
              0}));
  // b comes back within rounding of 0; the readings keep clear of a half
  // minute, where that rounding would decide.
  const Result linear = Answer({"-t", "E-60", "-s", "LP", "-k", "1000=8:20", "-k", "2000=16:40",
                                "-k", "3000=25:00", "59", "61", "179", "181", "--format", "csv"});
  EXPECT_EQ(linear.out, "reading,minutes\n59,0\n61,1\n179,1\n181,2\n");
  EXPECT_TRUE(
      linear.err.starts_with("quillmere: fitted a curve to 3 known points, t = a C + b "
                             "C^2 with a = 0.5 s, b = "))
      << linear.err;
}

// SP to reading 2890, then EP: the worked example of --help, the manual and
// the README. On the built-in model, T-120 at SP with the table's 3500, the
// sections add in Single arithmetic as the model's own steps do (the answers
// here come from that loop written again in Python's binary32 rounding); on a
// curve the second section's time is twice the curve's, in exact rationals.
TEST(CommandLine, ATapeRecordedAtTwoSpeeds) {
  const Calibration table = Calibrate(TapeType::kT120, Speed::kSP, Single());
  const Single wound_at_change = WoundLength(TapeType::kT120, Single::FromFloat(2890), table);
  const Single wound = WoundLength(TapeType::kT120, Single::FromFloat(5000), table);
  const Single q1 = wound_at_change / Single::FromFloat(1950);
  const Single q2 =
      Single::FromFloat(wound.ToFloat() - wound_at_change.ToFloat()) / Single::FromFloat(975);
  const Single minutes = WholePart((q1 + q2) + Single::FromFloat(0.5f));
  ASSERT_EQ(minutes, Single::FromFloat(155));
  ExpectAll({
      {{"-t", "T-120", "-s", "SP", "--then", "2890=EP", "2890", "5000"},
       Out("2890\t46\n5000\t155\n")},  // the change's own reading is still at SP
      {{"-t", "T-120", "-s", "SP", "--then", "2890=EP", "--at", "47"}, Out("47\t2901\n")},
      // 46.3 minutes used at SP leave 73.7 of the tape's 120, 147.4 at EP.
      {{"-t", "T-120", "-s", "SP", "--then", "2890=EP", "--left", "5000"}, Out("5000\t39\n")},
      {{"-t", "T-120", "-s", "SP", "--then", "2890=EP", "--then", "4000=SP", "4000", "4001"},
       Out("4000\t99\n4001\t99\n")},
  });
  // On a curve: t = 0.75 C + C^2 / 16000 to 4000, then twice its rise.
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--then", "4000=EP", "-k", "1000=13:32.500", "-k",
                    "4000=1:06:40", "-k", "8000=4:26:40", "6000", "8000"}),
            (Result{"6000\t158\n8000\t267\n",
                    "quillmere: fitted a curve to 3 known points, t = a C + b C^2 with a = 0.75 s, "
                    "b = 6.25e-05 s: root-mean-square difference 0.0 s\n",
                    0}));
  // 66 2/3 minutes at SP leave 113 1/3 of the 180, 226 2/3 at EP: 293 in all.
  EXPECT_EQ(
      Answer({"-t", "T-180", "-s", "SP", "--then", "4000=EP", "-k", "1000=13:32.500", "-k",
              "4000=1:06:40", "-k", "8000=4:26:40", "--chart", "--step", "293", "--format", "csv"}),
      (Result{"minutes,reading\n0,0\n293,8437\n",
              "quillmere: fitted a curve to 3 known points, t = a C + b C^2 with a = 0.75 s, "
              "b = 6.25e-05 s: root-mean-square difference 0.0 s\n",
              0}));
}

TEST(CommandLine, KnownPointsAndTapesRefused) {
  std::string many;
  for (int i = 1; i <= 10001; ++i) many += std::to_string(i) + "," + std::to_string(i) + ":00\n";
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--known-from", "-", "--chart"}, many),
            Err("standard input, line 10001: more than 10000 known points: one fit takes at most "
                "10000"));
  // A header, tabs and blank lines in a points file.
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--known-from", "-", "--left", "4000"},
                   "reading\ttime\n1000\t13:32.500\n\n4000\t1:06:40\n8000 , 2:46:40\n"),
            (Result{"4000\t113\n", std::string(kCurveSummary), 0}));
  // Comments anywhere, and the header after them, as in a label list.
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--known-from", "-", "--left", "4000"},
                   "# my recorder\nreading,time\n1000,13:32.500\n# the middle\n4000,1:06:40\n"
                   "8000,2:46:40\n"),
            (Result{"4000\t113\n", std::string(kCurveSummary), 0}));
  // A first line that is a point, or holds control characters, is no header.
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--known-from", "-", "1"}, "0:12:20,1000\n"),
            Err("standard input, line 1: 0:12:20 is a time; a known-points list takes counter "
                "readings"));
  EXPECT_EQ(Answer({"-t", "T-180", "-s", "SP", "--known-from", "-", "1"},
                   std::string("\0\0,1\n1000,13:32\n", 13)),
            Err("standard input, line 1: the first line holds control characters: a "
                "known-points list is text"));
  ExpectAll({
      {{"-t", "T-180", "-s", "SP", "--known-from", "-"},
       Usage("--known-from - and the question both read standard input: give the points in a "
             "file")},
      {{"-t", "T-180", "-s", "SP", "--known-from", "-", "--at", "-"},
       Usage("--known-from - and the question both read standard input: give the points in a "
             "file")},
      {{"-t", "T-180", "-s", "SP", "--known-from", "/nonexistent", "1"},
       Err("--known-from /nonexistent: No such file or directory")},
      {{"-t", "E-180", "-s", "SLP", "1"}, Err("-s SLP: an E- tape has SP and LP, no SLP")},
      {{"-t", "E-180", "-s", "LP", "--then", "100=6", "1"},
       Err("--then 100=6: an E- tape has SP and LP, no SLP")},
      {{"-t", "T-601", "-s", "SP", "1"},
       Err("-t T-601: a tape of T-n or E-n is expected, n its minutes at SP from 10 to 600 "
           "(T-60, E-180)")},
      {{"-t", "T-120", "-s", "SP", "-H", "3500", "-k", "1000=12:20", "1"},
       Usage("-H and known points both give the fit: give one of them")},
      {{"-t", "T-180", "-s", "SP", "-H", "3500", "1"},
       Usage("-H is the built-in model's one-hour reading, for T-60 and T-120 without --curve")},
      {{"-t", "T-180", "-s", "SP", "-k", "1000=12:20", "-k", "1000=12:20", "1"},
       Err("a curve needs known points at two different readings or more")},
      {{"-t", "T-180", "-s", "SP", "-k", "1000=30:00", "-k", "2000=10:00", "1"},
       Err("these known points give a curve that does not rise over their readings: check them")},
      {{"-t", "T-180", "-s", "SP", "-k", "1000", "1"},
       Err("-k 1000: a known point is READING=TIME, as 1000=0:12:20")},
      {{"-t", "T-180", "-s", "SP", "-k", "1000=12.5", "1"},  // milliseconds only after seconds
       Err("-k 1000=12.5: the time is not M, M:SS or H:MM:SS")},
      {{"-t", "T-120", "-s", "SP", "--then", "3000=EP", "--then", "3000=SLP", "1"},
       Err("--then 3000=SLP: the readings of --then must rise, each past the one before")},
      {{"-t", "T-120", "-s", "SP", "--then", "3000", "1"},
       Err("--then 3000: a speed change is READING=SPEED, as 2890=EP")},
      {{"-t", "T-120", "-s", "SP", "--then", "3000=XP", "1"},
       Err("--then 3000=XP: a speed of SP, EP, LP or SLP (or 2, 4, 6) is expected")},
      {{"-t", "T-180", "-s", "SP", "--curve", "--calibrate", "1000=12:20", "2000=25:00"},
       Usage("--curve is for T-60 and T-120: any other tape is a curve already")},
      {{"-t", "T-180", "-s", "SP", "-k", "1000=12:20", "--calibrate", "2000=25:00"},
       Usage("--calibrate takes its known points as its values: give no -k")},
  });
}

// On T-60 and T-120 the points fit -H by default, and --curve fits a curve:
// each run says both fits' differences.
TEST(CommandLine, BothFitsOnTheBuiltInModelsTapes) {
  const std::vector<std::string_view> points = {"-k",           "1000=0:12:20", "-k",
                                                "3300=0:55:40", "-k",           "5000=1:41:30"};
  std::vector<std::string_view> h = {"-t", "T-120", "-s", "SP"};
  h.insert(h.end(), points.begin(), points.end());
  std::vector<std::string_view> curve = h;
  curve.push_back("--curve");
  h.push_back("5000");
  curve.push_back("5000");
  // -H 3479, as --calibrate finds it (the answers' own tests give its table).
  EXPECT_EQ(Answer(h), (Result{"5000\t102\n",
                               "quillmere: fitted -H 3479 to 3 known points: root-mean-square "
                               "difference 5.5 s; a curve (--curve) gives 2.9 s\n",
                               0}));
  EXPECT_EQ(Answer({"-t", "T-120", "-s", "SP", "-H", "3479", "5000"}), Out("5000\t102\n"));
  const Result on_curve = Answer(curve);
  EXPECT_EQ(on_curve.out, "5000\t101\n");
  EXPECT_TRUE(on_curve.err.ends_with(
      "root-mean-square difference 2.9 s; the built-in model's best, -H 3479, gives 5.5 s\n"))
      << on_curve.err;
}

}  // namespace
}  // namespace quillmere
