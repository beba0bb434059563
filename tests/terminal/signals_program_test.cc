// Signals and the break key reaching the real program in a real terminal
// (a private tmux server): at the title, at a prompt and as a reading is converted.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/terminal/process_watch.h"
#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using test::Program;
using test::TmuxSession;
using namespace std::chrono_literals;

enum class Sent { kTerm, kHangup, kInterrupt, kQuitSignal, kQuitKey };
enum class Moment { kTitle, kPrompt, kReading };

struct Case {
  const char* name;
  Sent sent;
  Moment moment;
};

// The status the shell reports when the program ends at once (128 + the
// signal); none for the break, after which the program goes on.
std::optional<int> EndStatus(Sent sent) {
  if (sent == Sent::kTerm) return 128 + SIGTERM;
  if (sent == Sent::kHangup) return 128 + SIGHUP;
  return std::nullopt;
}

void Deliver(const TmuxSession& session, int pid, Sent sent) {
  switch (sent) {
    case Sent::kTerm: kill(pid, SIGTERM); break;
    case Sent::kHangup: kill(pid, SIGHUP); break;  // to the program alone: the pane stays
    case Sent::kInterrupt: kill(pid, SIGINT); break;
    case Sent::kQuitSignal: kill(pid, SIGQUIT); break;
    case Sent::kQuitKey: session.SendKeys({"C-\\"}); break;
  }
}

bool Shows(const TmuxSession& session, std::string_view text) {
  for (const std::string& row : session.Screen()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

long Bells(const TmuxSession& session) {
  const std::string output = session.Output();
  return std::count(output.begin(), output.end(), '\a');
}

// A reading whose conversion runs the block loop to its end: 300,000,000 is
// beyond 2^28, so the loop runs until its sums stop changing, some 36 million
// passes. They take well under a millisecond, too short for a signal sent
// from here to be sure to meet them: the signal follows the Enter at once,
// and may find the program reading the keys, converting, or back at the
// prompt; each must end or go on as below.
constexpr std::string_view kLongReading = "300000000";
constexpr std::string_view kLongResult = "Counter Value of  3E+08  is ";

class SignalsInATerminal : public ::testing::TestWithParam<Case> {};

TEST_P(SignalsInATerminal, EndAtOnceOrActAsTheBreakKey) {
  const Case& c = GetParam();
  TmuxSession session(Program());
  session.LogOutput();
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  const int pid = session.ProgramPid();
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));

  if (c.moment == Moment::kPrompt) {
    session.SendLiteral(" ");
    ASSERT_TRUE(session.WaitForText("Enter tape type"));
    session.SendLiteral("6");  // half an answer: the field holds it across the break
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Row(3).substr(41, 2) == "6 "; }));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
  }
  if (c.moment == Moment::kReading) {
    session.SendLiteral(" ");
    ASSERT_TRUE(session.WaitForText("Enter tape type"));
    ASSERT_TRUE(test::Answer(session, "60", "Enter Tape Speed"));
    ASSERT_TRUE(test::Answer(session, "2", "Default 1st Hour Counter is  2110 "));
    ASSERT_TRUE(test::Answer(session, "", "Enter counter "));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
    session.SendLiteral(kLongReading);
    session.SendKeys({"C-m"});
  }

  Deliver(session, pid, c.sent);

  if (const std::optional<int> status = EndStatus(c.sent)) {
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), status);
    EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
    EXPECT_TRUE(session.CursorState().visible);
    // The shell goes on where the program's last line break left the
    // cursor, below the program's first line.
    EXPECT_NE(session.Row(1).find("Quillmere"), std::string::npos);
    EXPECT_FALSE(Shows(session, "*Break*"));
    EXPECT_EQ(Bells(session), 0);
    // Ended where it was: nothing after the signal was carried out.
    switch (c.moment) {
      case Moment::kTitle:
        // The title's notice, and no prompt.
        EXPECT_NE(session.Row(3).find_first_not_of(' '), std::string::npos);
        EXPECT_FALSE(Shows(session, "Enter tape type"));
        break;
      case Moment::kPrompt: EXPECT_EQ(session.Row(3).substr(37, 6), ": T-6 "); break;
      case Moment::kReading:
        // Before the conversion, during it or after it, the conversion
        // screen stays as far as it got. Between the result and the next
        // prompt the prompt's row is blank, so one of the two shows.
        EXPECT_TRUE(Shows(session, "Enter counter ") || Shows(session, kLongResult));
        EXPECT_TRUE(Shows(session, "Enter a Counter Value of zero to end"));
        break;
    }
    return;
  }

  // The break: the next poll returns it as a key.
  switch (c.moment) {
    case Moment::kTitle:
      // Any key passes the title, with no tone.
      ASSERT_TRUE(session.WaitForText("Enter tape type"));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      EXPECT_EQ(Bells(session), 0);
      ASSERT_TRUE(test::Answer(session, "60", "Enter Tape Speed"));
      break;
    case Moment::kPrompt:
      // Refused with the tone; the digit typed before it stays, and the answer goes on.
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Bells(session) >= 1; }));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      EXPECT_EQ(Bells(session), 1);
      EXPECT_EQ(session.Row(3).substr(37, 6), ": T-6 ");
      ASSERT_TRUE(test::Answer(session, "0", "Enter Tape Speed"));
      EXPECT_EQ(session.Row(3).substr(37, 7), ": T-60 ");
      break;
    case Moment::kReading:
      // The conversion goes on; the break is refused with the tone at the
      // first poll that sees it, before the Enter or after the result.
      ASSERT_TRUE(session.WaitForText(kLongResult, 10s));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Bells(session) >= 1; }));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      EXPECT_EQ(Bells(session), 1);
      EXPECT_TRUE(Shows(session, "Enter counter "));
      break;
  }
  EXPECT_FALSE(session.ExitStatus().has_value());

  // Then a normal session to the end.
  if (c.moment != Moment::kReading) {
    ASSERT_TRUE(test::Answer(session, "2", "Default 1st Hour Counter is  2110 "));
    ASSERT_TRUE(test::Answer(session, "", "Enter counter "));
    ASSERT_TRUE(test::Answer(session, "2110", "Counter Value of  2110  is  60  minutes"));
  }
  session.SendLiteral("0");
  session.SendKeys({"C-m"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  EXPECT_TRUE(session.CursorState().visible);
  for (const std::string& row : session.Screen()) {
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  }
  EXPECT_EQ(Bells(session), c.moment == Moment::kTitle ? 0 : 1);
}

const Case kCases[] = {
    {"TermAtTheTitle", Sent::kTerm, Moment::kTitle},
    {"TermAtAPrompt", Sent::kTerm, Moment::kPrompt},
    {"TermAfterAReading", Sent::kTerm, Moment::kReading},
    {"HangupAtTheTitle", Sent::kHangup, Moment::kTitle},
    {"HangupAtAPrompt", Sent::kHangup, Moment::kPrompt},
    {"HangupAfterAReading", Sent::kHangup, Moment::kReading},
    {"InterruptAtTheTitle", Sent::kInterrupt, Moment::kTitle},
    {"InterruptAtAPrompt", Sent::kInterrupt, Moment::kPrompt},
    {"InterruptAfterAReading", Sent::kInterrupt, Moment::kReading},
    // SIGQUIT sent to the process is the break key too, as the quit key's byte is.
    {"QuitSignalAtTheTitle", Sent::kQuitSignal, Moment::kTitle},
    {"QuitSignalAtAPrompt", Sent::kQuitSignal, Moment::kPrompt},
    {"QuitSignalAfterAReading", Sent::kQuitSignal, Moment::kReading},
    {"QuitKeyAtTheTitle", Sent::kQuitKey, Moment::kTitle},
    {"QuitKeyAtAPrompt", Sent::kQuitKey, Moment::kPrompt},
    {"QuitKeyAfterAReading", Sent::kQuitKey, Moment::kReading},
};

INSTANTIATE_TEST_SUITE_P(Cases, SignalsInATerminal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The one end a break makes: it meets a tone request that waits for the tone
// before it. Three hundred and sixty refused keys queue as many tones of
// 55 ms each, some twenty seconds in all (room for a loaded machine to be
// slow to send the break: six seconds were once too few);
// a break sent once the first has sounded finds the next request waiting,
// and ends the program with "*Break*" on a line of its own, status 0 and the
// terminal handed back as after any end.
TEST(BreakInATerminal, MeetingAWaitingToneEndsTheProgram) {
  for (const Sent sent : {Sent::kInterrupt, Sent::kQuitSignal, Sent::kQuitKey}) {
    SCOPED_TRACE(static_cast<int>(sent));
    TmuxSession session(Program());
    session.LogOutput();
    const int pid = test::ToTapeTypePrompt(session);
    ASSERT_NE(pid, 0);
    const std::string refused(360, 'a');
    session.SendLiteral(refused);
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Bells(session) >= 1; }));
    Deliver(session, pid, sent);
    ASSERT_TRUE(session.WaitForExit(10s)) << Bells(session) << " tones sounded";
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
    EXPECT_TRUE(session.CursorState().visible);
    const std::vector<std::string> rows = session.Screen();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "*Break*" + std::string(73, ' ')), rows.end());
    // The tones still queued never sounded.
    EXPECT_LT(Bells(session), static_cast<long>(refused.size()));
  }
}

}  // namespace
}  // namespace quillmere
