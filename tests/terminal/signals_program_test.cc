// Signals and the break key reaching the real program in a real terminal
// (a private tmux server): at the title, at a prompt and during a conversion.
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
enum class Moment { kTitle, kPrompt, kConversion };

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

// Types `digits` and Enter, then waits for `next` on the screen.
void Answer(const TmuxSession& session, std::string_view digits, std::string_view next) {
  if (!digits.empty()) session.SendLiteral(digits);
  session.SendKeys({"C-m"});
  ASSERT_TRUE(session.WaitForText(next)) << "waiting for " << next;
}

// A reading whose conversion runs the block loop to its end: 300,000,000 is
// beyond 2^28, so the loop runs until its sums stop changing, some 36 million
// passes, long enough to be caught while it computes.
constexpr std::string_view kLongReading = "300000000";
constexpr std::string_view kLongResult = "Counter Value of  3E+08  is ";

class SignalsInATerminal : public ::testing::TestWithParam<Case> {};

TEST_P(SignalsInATerminal, EndAtOnceOrActAsTheBreakKey) {
  const Case& c = GetParam();
  // The "during a conversion" cases try again when the signal came too late
  // to be sure it met the computation.
  for (int attempt = 1;; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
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
    if (c.moment == Moment::kConversion) {
      session.SendLiteral(" ");
      ASSERT_TRUE(session.WaitForText("Enter tape type"));
      ASSERT_NO_FATAL_FAILURE(Answer(session, "60", "Enter Tape Speed"));
      ASSERT_NO_FATAL_FAILURE(Answer(session, "2", "Default 1st Hour Counter is  2110 "));
      ASSERT_NO_FATAL_FAILURE(Answer(session, "", "Enter counter "));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      session.SendLiteral(kLongReading);
      session.SendKeys({"C-m"});
      // On a busy machine the indicator may already have given way to the
      // result; the check below then tries again.
      ASSERT_TRUE(TmuxSession::WaitUntil(
          [&] { return Shows(session, "W O R K I N G") || Shows(session, kLongResult); }, 5s));
    }

    const bool computing_before = test::Computes(pid);
    Deliver(session, pid, c.sent);
    if (c.moment == Moment::kConversion) {
      // Still computing, and the result not yet shown: the signal met the computation.
      const bool during = computing_before && test::Computes(pid) && !Shows(session, kLongResult);
      if (!during && attempt < 3) continue;
      ASSERT_TRUE(during) << "the conversion ended before the signal could meet it";
    }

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
        case Moment::kConversion:
          // At the first output after the computation at the latest: the
          // reading is never written into the result line.
          EXPECT_FALSE(Shows(session, kLongResult));
          EXPECT_TRUE(Shows(session, "Enter counter 300000000"));  // never blanked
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
        ASSERT_NO_FATAL_FAILURE(Answer(session, "60", "Enter Tape Speed"));
        break;
      case Moment::kPrompt:
        // Refused with the tone; the digit typed before it stays, and the answer goes on.
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Bells(session) >= 1; }));
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
        EXPECT_EQ(Bells(session), 1);
        EXPECT_EQ(session.Row(3).substr(37, 6), ": T-6 ");
        ASSERT_NO_FATAL_FAILURE(Answer(session, "0", "Enter Tape Speed"));
        EXPECT_EQ(session.Row(3).substr(37, 7), ": T-60 ");
        break;
      case Moment::kConversion:
        // Nothing shows until the field's first poll, which refuses it with the tone.
        ASSERT_TRUE(session.WaitForText(kLongResult, 10s));
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Bells(session) >= 1; }));
        ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
        EXPECT_EQ(Bells(session), 1);
        EXPECT_TRUE(Shows(session, "Enter counter "));
        break;
    }
    EXPECT_FALSE(session.ExitStatus().has_value());

    // Then a normal session to the end.
    if (c.moment != Moment::kConversion) {
      ASSERT_NO_FATAL_FAILURE(Answer(session, "2", "Default 1st Hour Counter is  2110 "));
      ASSERT_NO_FATAL_FAILURE(Answer(session, "", "Enter counter "));
      ASSERT_NO_FATAL_FAILURE(Answer(session, "2110", "Counter Value of  2110  is  60  minutes"));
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
    return;
  }
}

const Case kCases[] = {
    {"TermAtTheTitle", Sent::kTerm, Moment::kTitle},
    {"TermAtAPrompt", Sent::kTerm, Moment::kPrompt},
    {"TermDuringAConversion", Sent::kTerm, Moment::kConversion},
    {"HangupAtTheTitle", Sent::kHangup, Moment::kTitle},
    {"HangupAtAPrompt", Sent::kHangup, Moment::kPrompt},
    {"HangupDuringAConversion", Sent::kHangup, Moment::kConversion},
    {"InterruptAtTheTitle", Sent::kInterrupt, Moment::kTitle},
    {"InterruptAtAPrompt", Sent::kInterrupt, Moment::kPrompt},
    {"InterruptDuringAConversion", Sent::kInterrupt, Moment::kConversion},
    // SIGQUIT sent to the process is the break key too, as the quit key's byte is.
    {"QuitSignalAtTheTitle", Sent::kQuitSignal, Moment::kTitle},
    {"QuitSignalAtAPrompt", Sent::kQuitSignal, Moment::kPrompt},
    {"QuitSignalDuringAConversion", Sent::kQuitSignal, Moment::kConversion},
    {"QuitKeyAtTheTitle", Sent::kQuitKey, Moment::kTitle},
    {"QuitKeyAtAPrompt", Sent::kQuitKey, Moment::kPrompt},
    {"QuitKeyDuringAConversion", Sent::kQuitKey, Moment::kConversion},
};

INSTANTIATE_TEST_SUITE_P(Cases, SignalsInATerminal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The one end a break makes: it meets a tone request that waits for the tone
// before it. Twenty refused keys queue twenty tones of 55 ms each, over a
// second in all; a break sent once the first has sounded finds the next
// request waiting, and ends the program with "*Break*" on a line of its own,
// status 0 and the terminal handed back as after any end.
TEST(BreakInATerminal, MeetingAWaitingToneEndsTheProgram) {
  for (const Sent sent : {Sent::kInterrupt, Sent::kQuitSignal, Sent::kQuitKey}) {
    SCOPED_TRACE(static_cast<int>(sent));
    TmuxSession session(Program());
    session.LogOutput();
    ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
    const int pid = session.ProgramPid();
    ASSERT_NE(pid, 0);
    session.SendLiteral(" ");
    ASSERT_TRUE(session.WaitForText("Enter tape type"));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
    const std::string refused = "abcdefghijklmnopqrst";
    session.SendLiteral(refused);
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return Bells(session) >= 1; }));
    Deliver(session, pid, sent);
    ASSERT_TRUE(session.WaitForExit()) << Bells(session) << " tones sounded";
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
