// Stops and going on in a real terminal (a private tmux server), with job
// control as an interactive shell has it and without.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/terminal/process_watch.h"
#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using test::TmuxSession;

// Waits until tmux shows the terminal as the program keeps it, cursor hidden
// and no wrapping: the program may be waiting for keys while tmux is still
// drawing what it wrote. The callers check each part after.
void WaitForTheProgramsTerminal(const TmuxSession& session) {
  TmuxSession::WaitUntil(
      [&] { return !session.CursorState().visible && session.PaneFormat("#{wrap_flag}") == "0"; });
}

char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// The program under a shell with job control: once it stops, the shell
// records the terminal as it then is, sets the pane's title to "stopped"
// (shown once tmux has drawn all the program wrote before it), and brings
// the program back with fg when the test says "go".
std::string StoppedThenForeground(const std::string& program) {
  return program +
         "\n"
         "echo $? > stop-status\n"
         "stty -g > stopped\n"
         "printf '\\033]2;stopped\\033\\\\'\n"
         "grep flags /proc/$$/fdinfo/0 /proc/$$/fdinfo/1 > flags-stopped\n"
         "until [ -e go ]; do sleep 0.01; done\n"
         "fg >/dev/null";
}

enum class Moment { kPrompt, kTones, kConversion };

class JobControl : public ::testing::TestWithParam<Moment> {};

// SIGTSTP hands the terminal back as the shell found it and stops; fg
// brings the program back, which takes the terminal again, draws every
// cell anew and goes on where it was.
TEST_P(JobControl, StopHandsBackAndGoingOnRedrawsEverything) {
  const Moment moment = GetParam();
  TmuxSession session(StoppedThenForeground(test::Program()), {.before = "set -m"});
  session.LogOutput();
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  const int pid = session.ProgramPid();
  ASSERT_NE(pid, 0);
  session.SendLiteral(" ");
  ASSERT_TRUE(session.WaitForText("Enter tape type"));
  session.SendLiteral("6");
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Row(3).substr(37, 6) == ": T-6 "; }));
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
  std::vector<std::string> screen = session.Screen();
  switch (moment) {
    case Moment::kPrompt: break;
    case Moment::kTones:
      // Refused keys queue a tone each, 55 ms apiece: the stop meets them.
      session.SendLiteral("abcdefghij");
      ASSERT_TRUE(
          TmuxSession::WaitUntil([&] { return session.Output().find('\a') != std::string::npos; }));
      break;
    case Moment::kConversion:
      ASSERT_TRUE(test::Answer(session, "0", "Enter Tape Speed"));
      ASSERT_TRUE(test::Answer(session, "2", "Default 1st Hour Counter is  2110 "));
      ASSERT_TRUE(test::Answer(session, "", "Enter counter "));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      session.SendLiteral("300000000");
      session.SendKeys({"C-m"});
      // The stop meets the computation, or (on a busy machine) its result.
      ASSERT_TRUE(TmuxSession::WaitUntil(
          [&] {
            return session.WaitForText("W O R K I N G", 0ms) ||
                   session.WaitForText("Counter Value of  3E+08  is ", 0ms);
          },
          5s));
      screen = session.Screen();
      break;
  }
  kill(pid, SIGTSTP);
  // The shell's records, the flags last.
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    return !session.ReadFile("flags-stopped").empty() &&
           session.PaneFormat("#{pane_title}") == "stopped";
  })) << "the program did not stop";
  EXPECT_EQ(session.ReadFile("stop-status"), "148\n");  // 128 + SIGTSTP
  EXPECT_EQ(ProcessState(pid), 'T');
  EXPECT_EQ(session.ReadFile("stopped").substr(0, session.ModeBefore().size()),
            session.ModeBefore());
  EXPECT_EQ(session.ReadFile("flags-stopped"), session.FlagsBefore() + "\n");
  EXPECT_TRUE(session.CursorState().visible);
  EXPECT_EQ(session.PaneFormat("#{wrap_flag}"), "1");
  EXPECT_EQ(session.PaneFormat("#{scroll_region_upper}-#{scroll_region_lower}"), "0-24");

  session.Tmux({"run-shell", "touch " + TmuxSession::Quote(session.Dir() + "/go")});
  switch (moment) {
    case Moment::kPrompt:
    case Moment::kTones:
      // The same screen, drawn anew over whatever the shell wrote.
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == screen; }));
      break;
    case Moment::kConversion:
      ASSERT_TRUE(session.WaitForText("Counter Value of  3E+08  is ", 10s));
      ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
      EXPECT_EQ(session.Row(1), screen[0]);
      break;
  }
  WaitForTheProgramsTerminal(session);
  EXPECT_FALSE(session.CursorState().visible);
  EXPECT_EQ(session.PaneFormat("#{wrap_flag}"), "0");
  EXPECT_EQ(session.PaneFormat("#{scroll_region_upper}-#{scroll_region_lower}"), "0-23");
  // And it goes on: the answer is finished, or a reading converted.
  if (moment == Moment::kConversion) {
    ASSERT_TRUE(test::Answer(session, "2110", "Counter Value of  2110  is  60  minutes"));
  } else {
    ASSERT_TRUE(test::Answer(session, "0", "Enter Tape Speed"));
  }
  kill(pid, SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 128 + SIGTERM);
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  EXPECT_EQ(session.FlagsAfter(), session.FlagsBefore());
}

std::string MomentName(const ::testing::TestParamInfo<Moment>& info) {
  switch (info.param) {
    case Moment::kPrompt: return "AtAPrompt";
    case Moment::kTones: return "DuringTones";
    case Moment::kConversion: return "DuringAConversion";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Moments, JobControl,
                         ::testing::Values(Moment::kPrompt, Moment::kTones, Moment::kConversion),
                         MomentName);

// Without job control the kernel discards the stop: the program goes on,
// with the terminal its own again and the screen as it was.
TEST(JobControlNone, AStopThatCannotStopGoesOn) {
  TmuxSession session(test::Program());
  const int pid = test::ToTapeTypePrompt(session);
  ASSERT_NE(pid, 0);
  const std::vector<std::string> screen = session.Screen();
  const long sleeps = test::Sleeps(pid);
  kill(pid, SIGTSTP);
  ASSERT_TRUE(TmuxSession::WaitUntil(
      [&] { return test::Sleeps(pid) > sleeps && test::WaitsForInput(pid); }));
  EXPECT_NE(ProcessState(pid), 'T');
  WaitForTheProgramsTerminal(session);
  EXPECT_EQ(session.Screen(), screen);
  EXPECT_FALSE(session.CursorState().visible);
  EXPECT_EQ(session.PaneFormat("#{wrap_flag}"), "0");
  ASSERT_TRUE(test::Answer(session, "60", "Enter Tape Speed"));
}

// Started in the background, it stops before it touches the terminal, and
// starts once brought to the foreground.
TEST(JobControlNone, StartedInTheBackgroundItWaitsForTheForeground) {
  TmuxSession session(test::Program() +
                          " &\n"
                          "until [ -e go ]; do sleep 0.01; done\n"
                          "fg >/dev/null",
                      {.before = "set -m"});
  int pid = 0;
  ASSERT_TRUE(TmuxSession::WaitUntil([&] {
    pid = session.ProgramPid();
    return pid != 0 && ProcessState(pid) == 'T';
  }));
  EXPECT_FALSE(session.WaitForText("Quillmere", 200ms));
  session.Tmux({"run-shell", "touch " + TmuxSession::Quote(session.Dir() + "/go")});
  ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
  session.SendLiteral(" ");
  ASSERT_TRUE(session.WaitForText("Enter tape type"));
  kill(pid, SIGTERM);
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

// An ending signal that comes while the program is stopped, or waits to be
// brought to the foreground, ends it as soon as it runs again. Each runs it
// under an interactive bash (which, unlike a script's shell, leaves the
// background's stops to the job), waits for the end by itself and, past its
// deadline, fails and kills the program.
class StoppedProgram : public ::testing::Test {
 protected:
  static constexpr std::chrono::seconds kDeadline{10};

  // A command line that first writes run-program.sh, which starts the
  // program after writing its pid to the file "pid", then runs `then`.
  static std::string WithProgramScript(const std::string& then) {
    return "printf 'echo $$ > pid; exec %s\\n' " + TmuxSession::Quote(test::Program()) +
           " > run-program.sh\n" + then;
  }
  // `script` in an interactive bash, where "sh run-program.sh" starts the program.
  static std::string InteractiveBash(const std::string& script) {
    return WithProgramScript("bash --norc --noprofile -i -c " + TmuxSession::Quote(script));
  }

  static int Pid(const TmuxSession& session) {
    int pid = 0;
    TmuxSession::WaitUntil([&] {
      pid = std::atoi(session.ReadFile("pid").c_str());
      return pid > 0;
    });
    return pid;
  }

  // Passes the title of a program run as the job of a shell of its own
  // ("sh -c 'sh run-program.sh; ...'") and waits at the tape type prompt;
  // the program's pid and its job's process group.
  static void ToTapeTypePrompt(const TmuxSession& session, int& pid, pid_t& job) {
    ASSERT_TRUE(session.WaitForText("VHS Quillmere"));
    pid = Pid(session);
    ASSERT_NE(pid, 0);
    job = getpgid(pid);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(test::Answer(session, "", "Enter tape type"));
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid); }));
  }

  // Whether `file` (in the session's folder) appears in time; if not, the
  // program is killed.
  static bool Ended(const TmuxSession& session, const std::string& file) {
    if (TmuxSession::WaitUntil([&] { return !session.ReadFile(file).empty(); }, kDeadline)) {
      return true;
    }
    if (const int pid = Pid(session); pid > 0) kill(pid, SIGKILL);
    return false;
  }
};

// In the background it stops at once (it may not take the terminal); the
// shell's kill sends TERM and CONT.
TEST_F(StoppedProgram, TermEndsItWhileItWaitsForTheForeground) {
  TmuxSession session(
      InteractiveBash("sh run-program.sh &\n"
                      // Once the shell knows of the stop: only then does its kill send CONT.
                      "until jobs -s > stopped; [ -s stopped ]; do sleep 0.01; done\n"
                      "kill -TERM %1\n"
                      // Until the shell has seen it go on: while its record says
                      // stopped, wait answers at once with the stop.
                      "for i in $(seq 100); do\n"
                      "  wait $!; rc=$?; [ $rc -ne 150 ] && break; sleep 0.01\n"
                      "done\n"
                      "echo $rc > status"));
  ASSERT_TRUE(Ended(session, "status")) << "TERM did not end the stopped program";
  // 128 + SIGTERM; 150 would be a second stop for the foreground.
  EXPECT_EQ(session.ReadFile("status"), "143\n");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  EXPECT_FALSE(session.WaitForText("Quillmere", 0ms)) << "it drew without the terminal";
}

// A command run by timeout stands outside the terminal's foreground group,
// so the program waits there until timeout's TERM (and CONT) ends it.
TEST_F(StoppedProgram, TimeoutEndsItUnderScript) {
  TmuxSession session(WithProgramScript(
      "script -q -c 'timeout 1.5 sh run-program.sh; echo rc=$? > rc-timeout' log </dev/null"));
  ASSERT_TRUE(Ended(session, "rc-timeout")) << "timeout's TERM did not end the program";
  EXPECT_EQ(session.ReadFile("rc-timeout"), "rc=124\n");  // timeout's word for "timed out"
}

// Stopped with the terminal handed back, then TERM, then CONT: it ends
// without taking the terminal again, and without stopping a second time
// for the foreground it no longer has. The whole job stops, as with a
// stop key, so that the shell takes the terminal back; the job's own
// shell records how the program ended.
TEST_F(StoppedProgram, TermWhileStoppedEndsItOnContinue) {
  TmuxSession session(
      InteractiveBash("sh -c 'sh run-program.sh; echo $? > status'\n"
                      "stty -g > stopped\n"
                      "until [ -e status ]; do sleep 0.01; done"));
  int pid = 0;
  pid_t job = 0;
  ASSERT_NO_FATAL_FAILURE(ToTapeTypePrompt(session, pid, job));
  kill(-job, SIGTSTP);
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return !session.ReadFile("stopped").empty(); }));
  EXPECT_EQ(ProcessState(pid), 'T');
  kill(pid, SIGTERM);
  kill(-job, SIGCONT);
  ASSERT_TRUE(Ended(session, "status")) << "TERM and CONT did not end the stopped program";
  EXPECT_EQ(session.ReadFile("status"), "143\n");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

// A stop that comes just after an ending signal is not taken: the program
// ends rather than waiting stopped for someone to continue it. SIGSTOP,
// which no program can catch, holds TERM until CONT; the stop is sent after
// CONT, which would discard it, so both usually wait for the program's
// first step.
TEST_F(StoppedProgram, AStopAfterTermIsNotTaken) {
  TmuxSession session(
      InteractiveBash("sh -c 'sh run-program.sh; echo $? > status'\n"
                      "until [ -e status ]; do sleep 0.01; done"));
  int pid = 0;
  pid_t job = 0;
  ASSERT_NO_FATAL_FAILURE(ToTapeTypePrompt(session, pid, job));
  kill(-job, SIGSTOP);
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return ProcessState(pid) == 'T'; }));
  kill(pid, SIGTERM);
  kill(-job, SIGCONT);
  kill(pid, SIGTSTP);
  ASSERT_TRUE(Ended(session, "status")) << "the stop after TERM was taken";
  EXPECT_EQ(session.ReadFile("status"), "143\n");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

}  // namespace
}  // namespace quillmere
