// The terminal handed back on every way out of the real program, in a real
// terminal (a private tmux server): each ending signal, a real fault, an
// uncaught exception, and SIGTERM while nobody reads the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// After an ending signal the shell's next line starts in column 1 of the
// row below the prompt; the program's rows keep their colours.
TEST(HandBackRows, AfterAnEndingSignalTheShellStartsInColumnOne) {
  TmuxSession session(test::Program(), {.text_after = std::string(kShellText)});
  const int pid = test::ToTapeTypePrompt(session);
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(test::Answer(session, "60", "Enter Tape Speed"));
  ASSERT_TRUE(test::Answer(session, "2", "Default 1st Hour Counter"));
  ASSERT_TRUE(test::Answer(session, "", "Enter counter "));
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
  const int prompt_row = session.CursorState().row;
  ASSERT_GT(session.CursorState().column, 1);
  kill(pid, SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
  ExpectHandedBack(session);
  const std::vector<test::CapturedRow> rows = test::ReadCapture(session.ScreenWithEscapes());
  ASSERT_GT(static_cast<int>(rows.size()), prompt_row);
  // The shell's report of the signal.
  EXPECT_TRUE(test::RowText(rows[prompt_row]).starts_with("Terminated"))
      << session.ScreenWithEscapes();
  EXPECT_FALSE(rows[0].front().Plain()) << "the title row lost its colours";
}

// After a stop the shell writes on a screen cleared in its own colours, from
// the top left: its rows show no colour of the program's.
TEST(HandBackRows, AfterAStopTheShellsRowsShowNoColourOfTheProgram) {
  TmuxSession session(test::Program() + "\necho " + TmuxSession::Quote(kShellText) +
                          "\nuntil [ -e go ]; do sleep 0.01; done\nfg >/dev/null",
                      {.before = "set -m"});
  const int pid = test::ToTapeTypePrompt(session);
  ASSERT_NE(pid, 0);
  kill(pid, SIGTSTP);
  ASSERT_TRUE(session.WaitForText(kShellText));
  // The shell's report of the stop comes first, at the top left.
  EXPECT_TRUE(session.Row(1).starts_with("[1] + Stopped")) << session.Row(1);
  for (const test::CapturedRow& row : test::ReadCapture(session.ScreenWithEscapes())) {
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](const test::CapturedCell& cell) {
      return cell.Plain();
    })) << test::RowText(row);
  }
  // Brought back, it draws its screen again.
  session.Tmux({"run-shell", "touch " + TmuxSession::Quote(session.Dir() + "/go")});
  ASSERT_TRUE(session.WaitForText("Enter tape type"));
  kill(pid, SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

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

// The rows an 80 x 25 pyte screen shows after `bytes`.
std::vector<std::string> PyteScreen(const std::string& bytes) {
  char path[] = "/tmp/quillmere-drained-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  [[maybe_unused]] const ssize_t written = write(fd, bytes.data(), bytes.size());
  close(fd);
  const std::string command =
      "/usr/bin/python3 -c 'import pyte, sys; s = pyte.Screen(80, 25); "
      "pyte.ByteStream(s).feed(open(sys.argv[1], \"rb\").read()); "
      "print(\"\\n\".join(s.display))' " +
      std::string(path);
  std::vector<std::string> rows;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, out)) rows.emplace_back(line);
    pclose(out);
  }
  unlink(path);
  return rows;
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
    session.LogOutput();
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
    // What the terminal took in the end leaves no sequence open: the
    // shell's words that follow show whole, read by a second emulator.
    ASSERT_TRUE(session.WaitForText(kShellText));
    const std::vector<std::string> shown = PyteScreen(session.Output());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& row) {
      return row.find(kShellText) != std::string::npos;
    })) << ::testing::PrintToString(shown);
  }
}

}  // namespace
}  // namespace quillmere
