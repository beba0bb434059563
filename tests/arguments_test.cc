#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Found by the printer of an Invocation that a test expected otherwise.
void PrintTo(const Refusal& refusal, std::ostream* os) {
  *os << "Refusal " << testing::PrintToString(refusal.message);
}

namespace {

Invocation Read(std::vector<std::string_view> arguments) { return ReadArguments(arguments); }

Refusal Unknown(std::string shown) {
  return {"unknown argument '" + shown + "' (quillmere --help lists the options)"};
}

// A question with the values given and nothing else set.
Question Values(std::vector<std::string> values) {
  Question question;
  question.values = std::move(values);
  return question;
}

TEST(ReadArguments, TheFirstArgumentDecidesHelpAndTheVersion) {
  struct Case {
    std::vector<std::string_view> arguments;
    Invocation expected;
  };
  const Case cases[] = {
      {{}, FullScreen{}},
      {{"--help"}, Help{}},
      {{"-h"}, Help{}},
      {{"--version"}, Version{}},
      // What follows a decided action is not looked at.
      {{"--help", "--bogus"}, Help{}},
      {{"--version", "-h"}, Version{}},
      {{"--help", "-t", "60"}, Help{}},
      // Nothing is guessed: no abbreviations, no other spellings, no bundling.
      {{"--bogus", "--help"}, Unknown("--bogus")},
      {{"--vers"}, Unknown("--vers")},
      {{"--HELP"}, Unknown("--HELP")},
      {{"--help=yes"}, Unknown("--help=yes")},
      {{"-hv"}, Unknown("-hv")},
      {{"-v"}, Unknown("-v")},
      {{"-"}, Unknown("-")},
      {{"--"}, Unknown("--")},
      {{""}, Unknown("\"\"")},
      // A bare reading is no question: refused by the first argument.
      {{"2110"}, Unknown("2110")},
      {{"2110", "--help"}, Unknown("2110")},
      {{"--", "-t", "60"}, Unknown("--")},  // values only
      {{"--bogus", "-t", "60"}, Unknown("--bogus")},
      {{"-x"}, Unknown("-x")},
      // Once a question's option is seen, the first argument not understood is named.
      {{"-t", "60", "--bogus"}, Unknown("--bogus")},
      {{"--chart", "--at=5"}, Unknown("--at=5")},
      {{"-t", "T-60", "-s"}, Refusal{"-s needs a value"}},
      {{"--left", "--at", "1"},
       Refusal{"--left and --at ask different questions: give one of them"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Read(c.arguments), c.expected);
  }
}

// Any of the question's options makes a question, wherever it stands, in
// every spelling; the values are kept as typed, and checked only when answered.
TEST(ReadArguments, AQuestionKeepsItsSettingsAndValuesAsTyped) {
  Question sp = Values({"2110"});
  sp.tape = "T-60";
  sp.speed = "SP";
  Question tape_only;
  tape_only.tape = "60";
  Question chart = Values({"2110"});
  chart.mode = Question::Mode::kChart;
  chart.mode_option = "--chart";
  Question fit = Values({"-5", "--at"});
  fit.mode = Question::Mode::kFit;
  fit.mode_option = "--fit";
  fit.hour = "";
  fit.format = "csv";
  fit.step = "7";
  Question at_twice = Values({"5"});
  at_twice.mode = Question::Mode::kAt;
  at_twice.mode_option = "--at";
  struct Case {
    std::vector<std::string_view> arguments;
    Question expected;
  };
  const Case cases[] = {
      {{"-t", "T-60", "-s", "SP", "2110"}, sp},
      {{"2110", "-tT-60", "--speed=SP"}, sp},
      {{"--tape", "T-60", "-sSP", "2110"}, sp},
      {{"--tape=60"}, tape_only},
      {{"2110", "--chart"}, chart},
      // A negative number is a value, and so is everything after "--".
      {{"--fit", "-H", "", "--format=csv", "--step", "7", "-5", "--", "--at"}, fit},
      {{"--at", "5", "--at"}, at_twice},  // the same question twice is one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Read(c.arguments), Invocation(c.expected));
  }
}

}  // namespace
}  // namespace quillmere
