// The real program in a real terminal (a private tmux server), as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/terminal/process_watch.h"
#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using test::Program;
using test::TmuxSession;

// Walks from the title screen to the worked example's result.
void ToFirstResult(TmuxSession& session) {
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  session.SendLiteral(" ");
  ASSERT_TRUE(session.WaitForText("Enter tape type"));
  ASSERT_TRUE(test::Answer(session, "60", "Enter Tape Speed"));
  ASSERT_TRUE(
      test::Answer(session, "2", "Default 1st Hour Counter is  2110 , Enter New Value or C/R"));
  ASSERT_TRUE(test::Answer(session, "", "Enter a Counter Value of zero to end"));
  ASSERT_TRUE(
      test::Answer(session, "2110", "Counter Value of  2110  is  60  minutes into the tape"));
}

// A reading of 0 ends the program: status 0, the terminal's mode as it was,
// a blank screen and the cursor shown below the row where it stood.
void EndsWithZero(TmuxSession& session) {
  session.SendLiteral("0");
  session.SendKeys({"C-m"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  for (const std::string& row : session.Screen()) {
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  }
  EXPECT_EQ(session.CursorState(), (TmuxSession::Cursor{.column = 1, .row = 2, .visible = true}));
}

TEST(ProgramInATerminal, FromTheTitleToTheExit) {
  TmuxSession session(Program());
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  // Bright white on magenta, and no cursor mark while the program runs.
  const std::string coloured = session.ScreenWithEscapes();
  EXPECT_NE(coloured.find("97"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("45"), std::string::npos) << coloured;
  EXPECT_FALSE(session.CursorState().visible);
  // The terms of distribution: the MIT licence, and no warranty.
  ASSERT_TRUE(session.WaitForText("without warranty of any kind."));
  EXPECT_EQ(session.Row(5).substr(0, 64),
            "You may use, copy, change, publish, give away and sell copies of");
  EXPECT_EQ(session.Row(6).substr(0, 64),
            "this program under the MIT licence, as long as this notice goes ");
  EXPECT_EQ(session.Row(7).substr(0, 64),
            "with every copy. It comes as is, without warranty of any kind.  ");

  ToFirstResult(session);
  EXPECT_EQ(session.Row(6).substr(0, 70),
            "    Tape Type is T-60   Tape Speed is SP    1st Hour Counter is  2110 ");
  EXPECT_EQ(session.Row(12).substr(0, 29), "               Enter counter ");
  EXPECT_EQ(session.Row(22).substr(0, 78),
            "               Counter Value of  2110  is  60  minutes into the tape          ");

  EndsWithZero(session);
}

TEST(ProgramInATerminal, TwentyFourRowsShowTheWholeProgram) {
  TmuxSession session(Program(), {.columns = 80, .rows = 24});
  ToFirstResult(session);
  EXPECT_EQ(session.Row(22).substr(15, 20), "Counter Value of  21");
  session.SendLiteral("0");
  session.SendKeys({"C-m"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

TEST(ProgramInATerminal, AWiderTerminalShowsTheScreenAtTheTopLeft) {
  TmuxSession session(Program(), {.columns = 120, .rows = 40});
  ToFirstResult(session);
  EXPECT_EQ(session.Row(3).substr(0, 51), "               Enter a Counter Value of zero to end");
  EXPECT_EQ(session.Row(22).substr(80).find_first_not_of(' '), std::string::npos);
  session.SendLiteral("0");
  session.SendKeys({"C-m"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
}

// A terminal 40 columns wide: the program uses 40 columns, and each screen
// wraps as the whole-program tests work out by hand.
TEST(ProgramInATerminal, FortyColumnsFromTheTitleToTheExit) {
  TmuxSession session(Program(), {.columns = 40, .rows = 25});
  const auto row40 = [](std::string_view text) {
    std::string row(text);
    row.resize(40, ' ');
    return row;
  };
  ASSERT_TRUE(session.WaitForText("developers keeps it going. Thank you!"));
  EXPECT_EQ(session.Row(3), "Copyright (C) 2026 the Quillmere develop");
  EXPECT_EQ(session.Row(4), row40("ers."));
  EXPECT_EQ(session.Row(8), "this program under the MIT licence, as l");
  EXPECT_EQ(session.Row(11), row40(" warranty of any kind."));

  session.SendLiteral(" ");
  ASSERT_TRUE(session.WaitForText("Enter tape type (T-60, T-120, T-180) : T"));
  ASSERT_TRUE(test::Answer(session, "60", "Enter Tape Speed - 2 for SP, 4 for EP or"));
  EXPECT_EQ(session.Row(4), row40("-60"));
  ASSERT_TRUE(test::Answer(session, "2", ", Enter New Value or C/R"));
  EXPECT_EQ(session.Row(6), row40(" LP, or 6 for SLP : 2"));
  EXPECT_EQ(session.Row(7), row40("Default 1st Hour Counter is  2110 "));
  EXPECT_EQ(session.Row(8), row40(", Enter New Value or C/R "));

  ASSERT_TRUE(test::Answer(session, "", "zero to end"));
  ASSERT_TRUE(test::Answer(session, "2110", " is  60  minutes into the tape"));
  EXPECT_EQ(session.Row(6), "    Tape Type is T-60   Tape Speed is SP");
  EXPECT_EQ(session.Row(12), row40("               Enter counter "));
  EXPECT_EQ(session.Row(13), row40(std::string(25, ' ') + "ter 2110"));
  EXPECT_EQ(session.Row(21), row40("               Counter Value of  2110 "));
  EXPECT_EQ(session.Row(22), row40(" is  60  minutes into the tape"));

  EndsWithZero(session);
}

TEST(ProgramInATerminal, RefusedKeysAndCorrectionsAtAPrompt) {
  TmuxSession session(Program());
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("Enter tape type"));
  // Letters, an arrow, F1 and UTF-8 are refused; Backspace (DEL or BS) corrects.
  session.SendLiteral("1x2");
  session.SendKeys({"Up", "F1", "BSpace"});
  session.SendBytes("\xc3\xa9");
  session.SendLiteral("2");
  session.SendBytes("\b");
  session.SendLiteral("20");
  session.SendBytes("\n");  // Enter as a line feed
  ASSERT_TRUE(session.WaitForText("Enter Tape Speed"));
  EXPECT_EQ(session.Row(3).substr(41, 4), "120 ");
  session.SendKeys({"C-\\"});  // the break key, refused at a prompt like any key
  ASSERT_TRUE(test::Answer(session, "4", "Default 1st Hour Counter is  2100 "));
  EXPECT_FALSE(session.ExitStatus().has_value());
}

// On a terminal without a tone generator the tone is the bell, and it sounds
// when the key is refused, not with whatever the screen shows next.
TEST(ProgramInATerminal, ARefusedKeyRingsTheBellAtOnce) {
  TmuxSession session(Program());
  session.LogOutput();
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  session.SendLiteral(" ");
  ASSERT_TRUE(session.WaitForText("Enter tape type"));
  session.SendLiteral("x");
  EXPECT_TRUE(
      TmuxSession::WaitUntil([&] { return session.Output().find('\a') != std::string::npos; }));
}

// Keys typed while the window is too small wait, unseen, until the screen
// is back; then each is answered as it would have been.
TEST(ProgramInATerminal, KeysTypedWhileTheSizeNoticeShowsWaitForTheScreen) {
  TmuxSession session(Program());
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  const int pid = session.ProgramPid();
  ASSERT_NE(pid, 0);
  session.Resize(30, 10);
  ASSERT_TRUE(session.WaitForText("Terminal too small"));
  session.SendLiteral("x60");
  session.SendKeys({"C-m"});
  session.SendLiteral("2");
  session.SendKeys({"C-m", "C-m"});
  session.SendLiteral("2110");
  session.SendKeys({"C-m"});
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
  EXPECT_TRUE(session.WaitForText("Terminal too small", std::chrono::milliseconds(0)));
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitForText("Counter Value of  2110  is  60  minutes into the tape"));
  EndsWithZero(session);
}

// The peak resident size of `pid` in kB (VmHWM), 0 once it has gone.
long PeakKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

// A 10 MB paste through the terminal: the type-ahead keeps 1,024 keys and
// drops the rest as they are read, so memory stays flat and the program
// still ends at once on a signal.
TEST(ProgramInATerminal, AHugePasteIsReadInFlatMemory) {
  TmuxSession session(Program());
  const int pid = test::ToTapeTypePrompt(session);
  ASSERT_NE(pid, 0);
  {
    std::ofstream paste(session.Dir() + "/paste");
    paste << std::string(10 << 20, '1');
  }
  session.Tmux({"load-buffer", session.Dir() + "/paste"});
  session.Tmux({"paste-buffer", "-t", "t"});
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::BytesRead(pid) >= (10 << 20); },
                                     std::chrono::seconds(60)));
  // Under the sanitizers memory is theirs to measure.
  if (!QUILLMERE_ASSERTS_LIVE) {
    EXPECT_LT(PeakKb(pid), 16 * 1024);
  }
  kill(pid, SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

// The real program on a pseudo-terminal that is not its controlling one
// (started with setsid and no TIOCSCTTY): no SIGWINCH reaches it, and it
// still sees a change of size, asking for it while it waits.
TEST(ProgramInATerminal, ASizeChangeIsSeenWithoutAControllingTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a session of its own, with no controlling terminal
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
    if (slave > 2) close(slave);
    setenv("TERM", "xterm-256color", 1);
    execl(QUILLMERE_PROGRAM, QUILLMERE_PROGRAM, nullptr);
    _exit(127);
  }
  std::string output;
  auto wait_for = [&](std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd = {master, POLLIN, 0};
      if (poll(&fd, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return output.find(text) != std::string::npos;
  };
  EXPECT_TRUE(wait_for("VHS Quillmere"));
  // Too small: the notice comes with no key and no signal.
  output.clear();
  size = {10, 30, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(wait_for("80 x 24"));
  // Large enough again: the title is drawn anew.
  output.clear();
  size = {25, 80, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(wait_for("VHS Quillmere"));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  close(master);
}

}  // namespace
}  // namespace quillmere
