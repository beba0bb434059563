// TerminalHost on a real terminal: a driver program run in a private tmux server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/keys/key_decoder.h"
#include "host/terminal/terminal_host.h"
#include "tests/helpers.h"
#include "tests/terminal/captured_screen.h"
#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using test::TmuxSession;
using namespace std::chrono_literals;

std::string Driver(const std::string& arguments) {
  return std::string(QUILLMERE_BINARY_DIR) + "/terminal_host_driver " + arguments;
}

std::vector<std::string> LogLines(const TmuxSession& session) {
  std::vector<std::string> lines;
  std::istringstream text(session.ReadFile("log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool WaitForLogLines(const TmuxSession& session, std::size_t count) {
  return TmuxSession::WaitUntil([&] { return LogLines(session).size() >= count; });
}

// The grid the driver draws, as the test expects to read it back: rows 2-25
// moved up one by the scroll, "after" in the new blank row 24, row 25 kept.
std::vector<std::string> ExpectedGrid() {
  std::vector<std::string> rows;
  for (int row = 2; row <= 24; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "line %02d", row);
    rows.push_back(std::string(label) + std::string(73, ' '));
  }
  rows[0].replace(19, 16, "0123456789ABCDEF");
  rows[1].replace(19, 17, "BRIGHT ON MAGENTA");
  rows[2].replace(19, 8, "BLINKING");
  rows[8][79] = 'E';  // row 10, now row 9
  rows.push_back("after" + std::string(75, ' '));
  rows.push_back("line 25" + std::string(72, ' ') + "Z");
  return rows;
}

TEST(TerminalHost, DrawsTheGridWithItsColoursAndScrolls) {
  TmuxSession session(Driver("grid log"));
  ASSERT_TRUE(session.WaitForText("after")) << session.ReadFile("log");
  // Row 25 comes after "after" in the output: wait for tmux to draw it too.
  TmuxSession::WaitUntil([&] { return session.Screen() == ExpectedGrid(); });
  EXPECT_EQ(session.Screen(), ExpectedGrid());
  EXPECT_FALSE(session.CursorState().visible);

  const std::vector<test::CapturedRow> shown = test::ReadCapture(session.ScreenWithEscapes());
  ASSERT_GE(shown.size(), 24u);
  // Row 1: the sixteen foregrounds in the text palette's order.
  for (int colour = 0; colour < 16; ++colour) {
    ASSERT_GT(shown[0].size(), 19u + colour);
    EXPECT_EQ(shown[0][19 + colour].foreground, test::SgrColour(test::kForegroundSgr[colour]))
        << colour;
    EXPECT_FALSE(shown[0][19 + colour].Blinking());
  }
  for (int column = 19; column < 36; ++column) {  // bright white on magenta
    if (shown[1][column].character == ' ') continue;
    EXPECT_EQ(shown[1][column].foreground, test::SgrColour(97)) << column;
    EXPECT_EQ(shown[1][column].background, test::SgrColour(45)) << column;
  }
  for (int column = 19; column < 27; ++column) {  // blinking yellow on black
    EXPECT_TRUE(shown[2][column].Blinking()) << column;
    EXPECT_EQ(shown[2][column].foreground, test::SgrColour(93)) << column;
  }
  EXPECT_FALSE(shown[3][0].Blinking());
  for (int column = 0; column < 5; ++column) {  // written into the blue line
    EXPECT_EQ(shown[23][column].background, test::SgrColour(44)) << column;
    EXPECT_EQ(shown[23][column].foreground, test::SgrColour(97)) << column;
  }
}

TEST(TerminalHost, TypedKeysArriveAsKeyResults) {
  TmuxSession session(Driver("keys log"));
  ASSERT_TRUE(session.WaitForText("READY"));
  // Each key as tmux sends it, and what the key decoder makes of those bytes
  // once the line is quiet: the host must deliver exactly that, in order.
  struct Step {
    std::vector<std::string> keys;  // for send-keys, or
    std::string bytes;              // sent raw
    std::string sent;               // the bytes that reach the program
  };
  const Step steps[] = {
      // Enter, LF or CR (an LF straight after a CR would be its pair, not a key)
      {{}, "2110", "2110"},         {{}, "\n", "\n"},       {{"C-m"}, "", "\r"},
      {{"BSpace"}, "", "\x7f"},     {{}, "\b", "\b"},  // Backspace, DEL or BS
      {{"F1"}, "", "\x1bOP"},       {{"Up"}, "", "\x1b[A"}, {{"Escape"}, "", "\x1b"},
      {{}, "\xc3\xa9", "\xc3\xa9"},  // é in UTF-8
      {{"C-c"}, "", "\x03"},         // an ordinary key
  };
  std::vector<std::string> expected;
  for (const Step& step : steps) {
    if (step.keys.empty())
      session.SendBytes(step.bytes);
    else
      session.SendKeys(step.keys);
    KeyDecoder decoder;
    std::vector<KeyResult> keys;
    for (char b : step.sent) decoder.Feed(static_cast<unsigned char>(b), keys);
    decoder.Quiet(keys);
    for (const KeyResult& key : keys) expected.push_back("key " + test::Hex(key));
    // The next key only once this one has arrived, so no two run together.
    ASSERT_TRUE(WaitForLogLines(session, expected.size()))
        << ::testing::PrintToString(step.sent) << " "
        << ::testing::PrintToString(LogLines(session));
  }
  session.SendKeys({"q"});
  expected.push_back("key 71");
  expected.push_back("end normal");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(LogLines(session), expected);
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  // The cursor mark is shown again where the program placed it.
  EXPECT_EQ(session.CursorState(), (TmuxSession::Cursor{1, 3, true}));
}

TEST(TerminalHost, KeysTypedBeforeTheStartAreKept) {
  TmuxSession session("until [ -e go ]; do sleep 0.01; done; " + Driver("keys log"));
  session.SendLiteral("12");
  ASSERT_TRUE(session.WaitForText("12"));  // echoed by the terminal before the program runs
  session.Tmux({"run-shell", "touch " + TmuxSession::Quote(session.Dir() + "/go")});
  ASSERT_TRUE(WaitForLogLines(session, 2));
  EXPECT_EQ(LogLines(session), (std::vector<std::string>{"key 31", "key 32"}));
}

TEST(TerminalHost, QuitKeyAndSigintAndSigquitAreTheBreak) {
  TmuxSession session(Driver("keys log"));
  ASSERT_TRUE(session.WaitForText("READY"));
  session.SendKeys({"C-\\"});
  ASSERT_TRUE(WaitForLogLines(session, 1));
  const int pid = session.ProgramPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGINT);
  ASSERT_TRUE(WaitForLogLines(session, 2));
  kill(pid, SIGQUIT);
  ASSERT_TRUE(WaitForLogLines(session, 3));
  session.SendKeys({"q"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(LogLines(session),
            (std::vector<std::string>{"break", "break", "break", "key 71", "end normal"}));
  EXPECT_EQ(session.ExitStatus(), 0);
}

TEST(TerminalHost, TerminatingSignalsRestoreTheTerminalAndEndByTheSignal) {
  struct Case {
    int signal;
    int status;  // as the shell reports death by the signal
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    TmuxSession session(Driver("grid log"));
    ASSERT_TRUE(session.WaitForText("after"));
    const int pid = session.ProgramPid();
    ASSERT_GT(pid, 0);
    kill(pid, c.signal);
    ASSERT_TRUE(session.WaitForExit()) << c.signal;
    EXPECT_EQ(session.ExitStatus(), c.status);
    EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
    EXPECT_EQ(LogLines(session),
              (std::vector<std::string>{"end signal " + std::to_string(c.signal)}));
    // The content stays, but for row 3: the driver put the cursor mark
    // there, and the shell wrote its report of the signal from it.
    std::vector<std::string> screen = session.Screen(), expected = ExpectedGrid();
    ASSERT_EQ(screen.size(), expected.size());
    EXPECT_NE(screen[2], expected[2]);
    screen[2] = expected[2];
    EXPECT_EQ(screen, expected);
    EXPECT_TRUE(session.CursorState().visible);
  }
}

TEST(TerminalHost, ResizeShowsTheNoticeThenTheScreenAgain) {
  TmuxSession session(Driver("grid log"));
  ASSERT_TRUE(session.WaitForText("after"));
  session.Resize(60, 20);
  ASSERT_TRUE(session.WaitForText("Terminal too small: needs 80 x 24"));
  EXPECT_FALSE(session.WaitForText("line", 0ms));
  session.Resize(80, 25);
  ASSERT_TRUE(TmuxSession::WaitUntil([&] { return session.Screen() == ExpectedGrid(); }));
  // Drawing goes on as before after the redraw.
  session.SendKeys({"q"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
}

TEST(TerminalHost, TerminalOf24RowsShowsRows1To24) {
  TmuxSession session(Driver("grid log"), {.columns = 80, .rows = 24});
  ASSERT_TRUE(session.WaitForText("after"));
  std::vector<std::string> expected = ExpectedGrid();
  expected.pop_back();  // row 25 is not drawn
  EXPECT_EQ(session.Screen(), expected);
}

TEST(TerminalHost, NarrowTerminalGetsTheFortyColumnScreen) {
  TmuxSession session(Driver("keys log"), {.columns = 60, .rows = 25});
  ASSERT_TRUE(session.WaitForText("READY"));
  session.Resize(39, 25);
  ASSERT_TRUE(session.WaitForText("Terminal too small: needs 40 x"));
}

// However small the terminal gets, down to 7 x 1, it says the size needed whole.
TEST(TerminalHost, SizeNoticeIsWholeAtEverySize) {
  TmuxSession session(Driver("keys log"));
  ASSERT_TRUE(session.WaitForText("READY"));
  struct Size {
    int columns, rows;
    std::vector<std::string> lines;  // as they show, centred
  };
  const Size sizes[] = {
      {30, 10, {"  Terminal too small: needs", "           80 x 24"}},
      {20, 5, {"Terminal too small:", "   needs 80 x 24"}},
      {7, 1, {"80 x 24"}},
  };
  for (const Size& size : sizes) {
    session.Resize(size.columns, size.rows);
    ASSERT_TRUE(TmuxSession::WaitUntil([&] {
      std::vector<std::string> shown;
      for (const std::string& row : session.Screen()) {
        const std::size_t end = row.find_last_not_of(' ');
        if (end != std::string::npos) shown.push_back(row.substr(0, end + 1));
      }
      return shown == size.lines;
    })) << size.columns
        << " x " << size.rows << ": " << ::testing::PrintToString(session.Screen());
  }
}

TEST(TerminalHost, ToneOnAPlainTerminalIsTheBell) {
  TmuxSession session(Driver("keys log"));
  ASSERT_TRUE(session.WaitForText("READY"));
  session.Tmux(
      {"pipe-pane", "-o", "-t", "t", "cat >> " + TmuxSession::Quote(session.Dir() + "/out")});
  session.SendKeys({"t"});
  ASSERT_TRUE(WaitForLogLines(session, 2));
  EXPECT_TRUE(TmuxSession::WaitUntil(
      [&] { return session.ReadFile("out").find('\a') != std::string::npos; }));
}

TEST(TerminalHost, OffATerminalOneLineAndStatus1) {
  char directory[] = "/tmp/quillmere-notty-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string dir = directory;
  const int status =
      std::system((Driver("keys") + " </dev/null >" + dir + "/out 2>" + dir + "/err").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  auto read = [](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string text;
    if (f == nullptr) return text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
  };
  EXPECT_EQ(read(dir + "/out"), "");
  const std::string error = read(dir + "/err");
  EXPECT_NE(error.find("needs a terminal"), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
}  // namespace quillmere
