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

Refusal Unknown(std::string shown) { return {"unknown argument '" + shown + "'"}; }

// A question with the values given and nothing else set.
Question Values(std::vector<std::string> values) {
  Question question;
  question.values = std::move(values);
  return question;
}

TEST(ReadArguments, HelpAndTheVersionAnywhereAmongTheOptions) {
  struct Case {
    std::vector<std::string_view> arguments;
    Invocation expected;
  };
  const Case cases[] = {
      {{}, FullScreen{}},
      {{"--"}, FullScreen{}},  // no options, and no values after them
      {{"--help"}, Help{}},
      {{"-h"}, Help{}},
      {{"--version"}, Version{}},
      {{"--vers"}, Version{}},  // abbreviations
      {{"--he"}, Help{}},
      // Anywhere, also after an argument that refuses: the first of the two decides.
      {{"--help", "--bogus"}, Help{}},
      {{"--bogus", "--help"}, Help{}},
      {{"--version", "-h"}, Version{}},
      {{"-t", "T-60", "--help"}, Help{}},
      {{"2110", "--help"}, Help{}},
      {{"-t", "--help"}, Help{}},  // an option is never a value
      // But not as a value: after "--", or given with "=".
      {{"-t", "T-60", "-s", "SP", "--", "--help"},
       [] {
         Question q = Values({"--help"});
         q.tape = "T-60";
         q.speed = "SP";
         return Invocation(q);
       }()},
      {{"--tape=--help"},
       [] {
         Question q;
         q.tape = "--help";
         return Invocation(q);
       }()},
      // Neither other spellings nor bundling.
      {{"--HELP"}, Unknown("--HELP")},
      {{"--help=yes"}, Refusal{"--help=yes: --help takes no value"}},
      {{"-hv"}, Unknown("-hv")},
      {{"-v"}, Unknown("-v")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Read(c.arguments), c.expected);
  }
}

// In order, as GNU tools read them: the first argument that cannot stand
// where it does is named.
TEST(ReadArguments, TheFirstWrongArgumentRefusesByName) {
  struct Case {
    std::vector<std::string_view> arguments;
    Refusal expected;
  };
  const Case cases[] = {
      {{"--bogus", "-t", "60"}, Unknown("--bogus")},
      {{"5", "--bogus", "-t", "T-60", "-s", "SP"}, Unknown("--bogus")},  // not the value before it
      {{"-x"}, Unknown("-x")},
      {{"-t", "60", "--bogus"}, Unknown("--bogus")},
      {{"--chart", "--at=5"}, Refusal{"--at=5: --at takes no value"}},
      {{"-t", "T-60", "-s"}, Refusal{"-s needs a value"}},
      // A value that is an option leaves the option unread: refused, not taken.
      {{"-t", "-s", "SP", "2110"}, Refusal{"-t needs a value"}},
      {{"--tape", "--", "2110"}, Refusal{"--tape needs a value"}},
      {{"-t", "T-60", "-t", "T-120"}, Refusal{"-t given twice"}},
      {{"--tape=60", "--ta", "120"}, Refusal{"--tape given twice"}},
      {{"--at", "5", "--at"}, Refusal{"--at given twice"}},
      {{"--left", "--at", "1"},
       Refusal{"--left and --at ask different questions: give one of them"}},
      // A value before the question would be read as the wrong kind of value.
      {{"-t", "T-60", "-s", "SP", "2110", "--at", "30"},
       Refusal{"2110 stands before --at: give the question first"}},
      {{"2110", "--left", "3000"}, Refusal{"2110 stands before --left: give the question first"}},
      // An abbreviation that more than one option begins.
      {{"--s", "SP"}, Refusal{"--s is ambiguous: it could be --speed or --step"}},
      {{"--f"}, Refusal{"--f is ambiguous: it could be --format or --fit"}},
      {{"--h"}, Refusal{"--h is ambiguous: it could be --help or --hour"}},
      {{"--tapes", "60"}, Unknown("--tapes")},
      {{"---tape", "60"}, Unknown("---tape")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Read(c.arguments), Invocation(c.expected));
  }
}

// The question's settings in every spelling; the values are kept as typed,
// and checked only when answered.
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
  Question at_once = Values({"5"});
  at_once.mode = Question::Mode::kAt;
  at_once.mode_option = "--at";
  Question tape_ape;
  tape_ape.tape = "ape";
  struct Case {
    std::vector<std::string_view> arguments;
    Question expected;
  };
  Question dash = Values({"2110", "-", "3000"});
  dash.tape = "T-60";
  Question abbreviated = sp;
  const Case cases[] = {
      {{"-t", "T-60", "-s", "SP", "2110"}, sp},
      {{"2110", "-tT-60", "--speed=SP"}, sp},  // settings may follow the values
      {{"--tape", "T-60", "-sSP", "2110"}, sp},
      {{"--ta", "T-60", "--sp=SP", "2110"}, abbreviated},  // unambiguous abbreviations
      {{"--tape=60"}, tape_only},
      {{"--", "2110"}, Values({"2110"})},  // "--" first, too
      {{"--chart", "2110"}, chart},
      {{"-t", "T-60", "2110", "-", "3000"}, dash},  // "-" is standard input
      // A negative number is a value, and so is everything after "--".
      {{"--fit", "-H", "", "--format=csv", "--step", "7", "-5", "--", "--at"}, fit},
      {{"--at", "5"}, at_once},
      {{"-tape"}, tape_ape},  // -t with "ape", as GNU tools read it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Read(c.arguments), Invocation(c.expected));
  }
}

// The questions about one's own recorder: their values follow them, the
// chapters' options are values of their own.
TEST(ReadArguments, CalibrationChaptersAndAnotherRecorder) {
  Question calibrate = Values({"1000=0:12:20", "5000=1:41:30"});
  calibrate.mode = Question::Mode::kCalibrate;
  calibrate.mode_option = "--calibrate";
  Question chapters = Values({"-"});
  chapters.mode = Question::Mode::kChapters;
  chapters.mode_option = "--chapters";
  chapters.capture_start = "120";
  chapters.end = "5000";
  chapters.format = "vtt";
  Question fitted = Values({"-"});
  fitted.mode = Question::Mode::kChapters;
  fitted.mode_option = "--chapters";
  fitted.offset = "-0:05";
  fitted.duration = "5400.5";
  fitted.join_equal = true;
  Question to_hour = Values({"3400", "1000"});
  to_hour.mode = Question::Mode::kToHour;
  to_hour.mode_option = "--to-hour";
  struct Case {
    std::vector<std::string_view> arguments;
    Invocation expected;
  };
  const Case cases[] = {
      {{"--calibrate", "1000=0:12:20", "5000=1:41:30"}, calibrate},
      {{"--capture-start=120", "--chapters", "-", "--end", "5000", "--format", "vtt"}, chapters},
      {{"--capt", "120", "--chap", "-", "--e=5000", "--form=vtt"}, chapters},
      // A negative offset is a value; --join-equal takes none.
      {{"--chapters", "-", "--offset", "-0:05", "--dur=5400.5", "--join-equal"}, fitted},
      {{"--chapters", "-", "--offset=-0:05", "--duration", "5400.5", "--join"}, fitted},
      {{"--join-equal=yes"}, Refusal{"--join-equal=yes: --join-equal takes no value"}},
      {{"--join-equal", "--join-equal"}, Refusal{"--join-equal given twice"}},
      {{"--to-hour", "3400", "1000"}, to_hour},
      {{"--to", "3400", "1000"}, to_hour},
      {{"--cha"}, Refusal{"--cha is ambiguous: it could be --chart or --chapters"}},
      {{"--ca", "1"}, Refusal{"--ca is ambiguous: it could be --capture-start or --calibrate"}},
      {{"--chapters", "a", "--at"},
       Refusal{"--chapters and --at ask different questions: give one of them"}},
      {{"--end", "1", "--end", "2"}, Refusal{"--end given twice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Read(c.arguments), c.expected);
  }
}

}  // namespace
}  // namespace quillmere
