// The command-line options in a real terminal: they answer and leave it as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using test::Program;
using test::TmuxSession;

TEST(OptionsInATerminal, AnswerAndLeaveTheTerminalAlone) {
  struct Case {
    const char* arguments;
    const char* first_line;  // of what the program writes, on row 2
    int status;
  };
  const Case cases[] = {
      {"--help", "Usage: quillmere [--help | --version]", 0},
      {"--version", "quillmere " QUILLMERE_VERSION, 0},
      {"--bogus", "quillmere: unknown argument '--bogus'", 2},
      {"-t T-60 -s SP 2110", "2110    60", 0},  // the tab, as the terminal shows it
      // Standard input is the terminal: no readings are waited for there.
      {"-t T-60 -s SP", "quillmere: no readings given, and standard input is a terminal", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // A line before the program: a program that took the screen over would clear it.
    TmuxSession session("echo before; " + Program() + " " + c.arguments);
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), c.status);
    EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
    const std::vector<std::string> screen = session.Screen();
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[0].substr(0, 6), "before");
    EXPECT_EQ(screen[1].substr(0, std::string(c.first_line).size()), c.first_line);
    EXPECT_TRUE(session.CursorState().visible);
  }
}

}  // namespace
}  // namespace quillmere
