// The terminal handed back on every way out of the real program, in a real
// terminal (a private tmux server): each ending signal, a real fault, an
// uncaught exception, and SIGTERM while nobody reads the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/terminal/captured_screen.h"
#include "tests/terminal/process_watch.h"
#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using test::TmuxSession;

constexpr std::string_view kShellText = "the shell goes on";

std::string FaultyProgram() {
  return TmuxSession::Quote(std::string(QUILLMERE_BINARY_DIR) + "/faulty_program");
}

// Whether `text` shows in the terminal's default colours, every cell of it
// with no colour and no attribute set.
bool InPlainColours(const TmuxSession& session, std::string_view text) {
  for (const test::CapturedRow& row : test::ReadCapture(session.ScreenWithEscapes())) {
    const std::size_t at = test::RowText(row).find(text);
    if (at == std::string::npos) continue;
    return std::all_of(row.begin() + at, row.begin() + at + text.size(),
                       [](const test::CapturedCell& cell) { return cell.Plain(); });
  }
  return false;
}

// The terminal after the program has ended, as the shell found it before:
// mode, file status flags, cursor, wrapping, scrolling and colours.
void ExpectHandedBack(const TmuxSession& session) {
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  EXPECT_EQ(session.FlagsAfter(), session.FlagsBefore());
  EXPECT_NE(session.FlagsBefore(), "");
  EXPECT_TRUE(session.CursorState().visible);
  EXPECT_EQ(session.PaneFormat("#{wrap_flag}"), "1");
  EXPECT_EQ(session.PaneFormat("#{scroll_region_upper}-#{scroll_region_lower}"), "0-24");
  EXPECT_TRUE(session.WaitForText(kShellText));
  EXPECT_TRUE(InPlainColours(session, kShellText)) << session.ScreenWithEscapes();
}

struct Way {
  const char* name;
  int signal;       // the signal the program dies by (128 + it in the shell)
  const char* key;  // sent in place of a kill: the test build's faults
};

class HandBack : public ::testing::TestWithParam<Way> {};

TEST_P(HandBack, AtAPromptTheTerminalComesBackAndTheProcessDiesByTheSignal) {
  const Way& way = GetParam();
  TmuxSession session(way.key ? FaultyProgram() : test::Program(),
                      {.text_after = std::string(kShellText)});
  const int pid = test::ToTapeTypePrompt(session);
  ASSERT_NE(pid, 0);
  if (way.key) {
    session.SendKeys({way.key});
  } else {
    kill(pid, way.signal);
  }
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 128 + way.signal);
  ExpectHandedBack(session);
  // The screen stays as it was, and the shell goes on below the prompt.
  EXPECT_NE(session.Row(1).find("Quillmere"), std::string::npos);
}

const Way kWays[] = {
    {"Hangup", SIGHUP, nullptr},
    {"Term", SIGTERM, nullptr},
    {"Usr1", SIGUSR1, nullptr},
    {"Usr2", SIGUSR2, nullptr},
    {"Alrm", SIGALRM, nullptr},
    {"Pipe", SIGPIPE, nullptr},
    {"Xcpu", SIGXCPU, nullptr},
    {"Xfsz", SIGXFSZ, nullptr},
    {"Vtalrm", SIGVTALRM, nullptr},
    {"Prof", SIGPROF, nullptr},
    {"Io", SIGIO, nullptr},
    {"Pwr", SIGPWR, nullptr},
    {"Stkflt", SIGSTKFLT, nullptr},
    {"RealTimeFirst", SIGRTMIN, nullptr},
    {"RealTimeLast", SIGRTMAX, nullptr},
    // Signals that faults raise, sent from outside.
    {"Abrt", SIGABRT, nullptr},
    {"Segv", SIGSEGV, nullptr},
    {"Bus", SIGBUS, nullptr},
    {"Fpe", SIGFPE, nullptr},
    {"Ill", SIGILL, nullptr},
    {"Trap", SIGTRAP, nullptr},
    {"Sys", SIGSYS, nullptr},
    // The test build's own faults: a write through a null pointer, and an
    // exception nothing catches (std::terminate, then abort).
    {"NullPointer", SIGSEGV, "F11"},
    {"UncaughtException", SIGABRT, "F12"},
};

INSTANTIATE_TEST_SUITE_P(Ways, HandBack, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& info) {
                           return std::string(info.param.name);
                         });

// A program stuck in a computation never comes to act on an ending signal;
// a second one ends it from the handler, with the terminal handed back.
TEST(HandBackStuck, ASecondEndingSignalEndsAStuckProgramAtOnce) {
  TmuxSession session(FaultyProgram(), {.text_after = std::string(kShellText)});
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  const int pid = session.ProgramPid();
  ASSERT_NE(pid, 0);
  // Should it never end, it must not compute on after the test.
  struct KillAtTheEnd {
    int pid;
    ~KillAtTheEnd() {
      if (test::Computes(pid)) kill(pid, SIGKILL);
    }
  } kill_at_the_end{pid};
  session.SendKeys({"F10"});
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::Name(pid) == "computing"; }));
  kill(pid, SIGTERM);
  EXPECT_FALSE(session.WaitForExit(300ms));  // noted, for a next step that never comes
  kill(pid, SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
  ExpectHandedBack(session);
}

// Stops the tmux server, so that nobody reads the pane, until destroyed.
class Unread {
 public:
  explicit Unread(int server) : server_(server) { kill(server_, SIGSTOP); }
  ~Unread() { kill(server_, SIGCONT); }
  Unread(const Unread&) = delete;
  Unread& operator=(const Unread&) = delete;

 private:
  int server_;
};

// With the terminal's output stuck (its reader stopped), SIGTERM and SIGHUP
// still end the program at once, and the file status flags stay as found.
TEST(HandBackUnread, EndingSignalsAreNotHeldUpByOutput) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TmuxSession session(test::Program(), {.text_after = std::string(kShellText)});
    ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
    const int pid = session.ProgramPid();
    ASSERT_NE(pid, 0);
    const int server = session.ServerPid();
    ASSERT_GT(server, 0);
    {
      Unread unread(server);
      // Each size change redraws the whole screen, some 2 kB: far more than
      // the terminal holds.
      constexpr int kRedraws = 300;
      for (int i = 0; i < kRedraws; ++i) {
        kill(pid, SIGWINCH);
        std::this_thread::sleep_for(1ms);
      }
      long written = -1;
      ASSERT_TRUE(TmuxSession::WaitUntil([&] {
        const long before = test::BytesWritten(pid);
        std::this_thread::sleep_for(100ms);
        written = test::BytesWritten(pid);
        return written == before;
      }));
      ASSERT_LT(written, kRedraws * 2000L) << "the output never got stuck";
      kill(pid, signal);
      // Gone (the shell has waited for it), though its report of the
      // signal must wait for the terminal too.
      EXPECT_TRUE(TmuxSession::WaitUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 2s))
          << "still running with the output stuck";
    }
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 128 + signal);
    EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
    EXPECT_EQ(session.FlagsAfter(), session.FlagsBefore());
  }
}

}  // namespace
}  // namespace quillmere
