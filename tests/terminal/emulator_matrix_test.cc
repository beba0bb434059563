// The real program in real terminal emulators, each told a different TERM:
// every cell's character and background must be what the headless host
// shows for the same keys, from the title through readings to the exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "flow/program.h"
#include "host/headless/headless_host.h"
#include "tests/helpers.h"
#include "tests/terminal/captured_screen.h"
#include "tests/terminal/tmux_session.h"

extern char** environ;

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using test::TmuxSession;

// A screen as seen: per row its characters, and its backgrounds in the text
// palette's numbers ('0' to '7'), '-' for the terminal's own, '?' for others.
struct Seen {
  std::vector<std::string> characters;
  std::vector<std::string> backgrounds;
  bool operator==(const Seen&) const = default;
};

// A background as the text palette's number, '-' for the terminal's own and
// '?' for any other: the basic colours 0 to 7 (40-47), or the same indexed.
char PaletteOf(test::CapturedColour colour) {
  if (colour.kind == test::CapturedColour::kDefault) return '-';
  if (colour.kind == test::CapturedColour::kDirect) return '?';
  for (int palette = 0; palette < 8; ++palette) {
    if (test::kBackgroundSgr[palette] == 40 + colour.value) return static_cast<char>('0' + palette);
  }
  return '?';
}

// The headless host's screen after `keys`: what every terminal must show.
Seen Expected(int width, std::string_view keys) {
  HeadlessHost host(width);
  host.TypeKeys(keys);
  RunProgram(host);
  Seen seen;
  for (int row = 1; row <= kRows; ++row) {
    std::string characters, backgrounds;
    for (int column = 1; column <= width; ++column) {
      const Cell cell = host.At(row, column);
      characters += static_cast<char>(cell.character);
      backgrounds += static_cast<char>('0' + cell.attribute.Background());
    }
    seen.characters.push_back(characters);
    seen.backgrounds.push_back(backgrounds);
  }
  return seen;
}

// capture-pane -e -N: text with SGR sequences, trailing blanks kept.
Seen ParseCapture(const std::string& capture, int width) {
  Seen seen;
  for (const test::CapturedRow& row : test::ReadCapture(capture)) {
    if (seen.characters.size() == kRows) break;
    std::string characters = test::RowText(row);
    std::string backgrounds(row.size(), '-');
    for (std::size_t column = 0; column < row.size(); ++column) {
      backgrounds[column] = PaletteOf(row[column].background);
    }
    characters.resize(width, ' ');
    backgrounds.resize(width, '-');
    seen.characters.push_back(characters);
    seen.backgrounds.push_back(backgrounds);
  }
  seen.characters.resize(kRows, std::string(width, ' '));
  seen.backgrounds.resize(kRows, std::string(width, '-'));
  return seen;
}

// One terminal emulator running the program.
class Emulator {
 public:
  virtual ~Emulator() = default;
  virtual void Type(std::string_view bytes) = 0;
  virtual Seen Screen() = 0;
  virtual std::optional<int> ExitStatus() = 0;
};

// The program in a tmux pane; its screen read through a second tmux whose
// terminal lacks bce, so that tmux draws every cell's colour for it.
class TmuxEmulator : public Emulator {
 public:
  TmuxEmulator(const std::string& term, int width)
      : width_(width),
        program_("TERM=" + term + " " + TmuxSession::Quote(QUILLMERE_PROGRAM),
                 {.columns = width, .rows = kRows}),
        viewer_("unset TMUX; tmux -S " + SocketPath() + " attach -r -t t",
                {.columns = width, .rows = kRows}) {}
  void Type(std::string_view bytes) override { program_.SendBytes(bytes); }
  Seen Screen() override {
    return ParseCapture(viewer_.Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}), width_);
  }
  std::optional<int> ExitStatus() override { return program_.ExitStatus(); }

 private:
  std::string SocketPath() const {
    std::string path = program_.Tmux({"display", "-p", "#{socket_path}"});
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return TmuxSession::Quote(path);
  }
  int width_;
  TmuxSession program_;
  TmuxSession viewer_;
};

// A directory of its own, removed at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    char name[] = "/tmp/quillmere-emulator-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// GNU screen (TERM=screen inside) in a tmux pane, read from that pane: what
// screen itself draws.
class ScreenEmulator : public Emulator {
 public:
  explicit ScreenEmulator(int width) : width_(width), outer_(Command(), Options(width)) {}
  ~ScreenEmulator() override {
    // A hung-up screen would detach and keep the program running: quit it.
    RunScreen({"-S", "qm", "-X", "quit"});
  }
  void Type(std::string_view bytes) override { outer_.SendBytes(bytes); }
  Seen Screen() override {
    return ParseCapture(outer_.Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}), width_);
  }
  std::optional<int> ExitStatus() override {
    std::ifstream rc(dir_.Path() + "/rc");
    int status;
    if (rc >> status) return status;
    return std::nullopt;
  }

 private:
  static TmuxSession::Options Options(int width) { return {.columns = width, .rows = kRows}; }
  std::string Command() {
    const std::string d = dir_.Path();
    std::filesystem::create_directory(d + "/sockets");
    std::filesystem::permissions(d + "/sockets", std::filesystem::perms::owner_all);
    std::ofstream(d + "/screenrc") << "startup_message off\nautodetach off\n";
    // The window stays after the program ends, so its last screen can be read.
    std::ofstream(d + "/inner.sh")
        << TmuxSession::Quote(QUILLMERE_PROGRAM) << "\n"
        << "echo $? > " << TmuxSession::Quote(d) << "/rc.tmp && mv " << TmuxSession::Quote(d)
        << "/rc.tmp " << TmuxSession::Quote(d) << "/rc\nexec sleep 3600\n";
    return Environment() + " exec screen -c " + TmuxSession::Quote(d + "/screenrc") + " -S qm sh " +
           TmuxSession::Quote(d + "/inner.sh");
  }
  std::string Environment() const {
    return "SCREENDIR=" + TmuxSession::Quote(dir_.Path() + "/sockets") + " SYSSCREENRC=/dev/null";
  }
  void RunScreen(const std::vector<std::string>& arguments) const {
    std::string command = Environment() + " screen";
    for (const std::string& a : arguments) {
      command += ' ';  // not " " + Quote(a): GCC 12 warns falsely of an overlap there
      command += TmuxSession::Quote(a);
    }
    command += " >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  int width_;
  TemporaryDirectory dir_;  // before outer_: the command needs it
  TmuxSession outer_;
};

// pyte, a terminal emulator in Python, through tests/terminal/pyte_terminal.py.
class PyteEmulator : public Emulator {
 public:
  PyteEmulator(const std::string& term, int width) : width_(width) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    const std::string script = QUILLMERE_SOURCE_DIR "/tests/terminal/pyte_terminal.py";
    const std::string columns = std::to_string(width);
    const std::string rows = std::to_string(kRows);
    std::vector<const char*> argv = {
        "/usr/bin/python3", script.c_str(),    columns.c_str(), rows.c_str(),
        term.c_str(),       QUILLMERE_PROGRAM, nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) !=
        0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    to_ = fdopen(to_child[1], "w");
    from_ = fdopen(from_child[0], "r");
  }
  ~PyteEmulator() override {
    if (to_) {
      std::fputs("q\n", to_);
      std::fclose(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  void Type(std::string_view bytes) override {
    if (!to_) return;
    std::string line = "k ";
    for (unsigned char b : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", b);
      line += hex;
    }
    line += '\n';
    std::fputs(line.c_str(), to_);
    std::fflush(to_);
  }
  Seen Screen() override {
    Seen seen;
    if (!to_ || !from_) return seen;
    std::fputs("d\n", to_);
    std::fflush(to_);
    std::string status = ReadLine();
    status_ = status.size() > 3 && status[3] != '-'
                  ? std::optional<int>(std::stoi(status.substr(3)))
                  : std::nullopt;
    for (int row = 0; row < kRows; ++row) seen.characters.push_back(ReadLine());
    for (int row = 0; row < kRows; ++row) seen.backgrounds.push_back(ReadLine());
    return seen;
  }
  std::optional<int> ExitStatus() override {
    Screen();
    return status_;
  }

 private:
  std::string ReadLine() {
    std::string line;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }
  int width_;
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  std::optional<int> status_;
};

enum class Kind { kTmux, kScreen, kPyte };

struct Case {
  const char* name;
  Kind kind;
  const char* term;
  int width;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::unique_ptr<Emulator> Open(const Case& c) {
  switch (c.kind) {
    case Kind::kTmux: return std::make_unique<TmuxEmulator>(c.term, c.width);
    case Kind::kScreen: return std::make_unique<ScreenEmulator>(c.width);
    case Kind::kPyte: return std::make_unique<PyteEmulator>(c.term, c.width);
  }
  return nullptr;
}

// Where the emulator may differ from the grid: pyte does not fill the rows
// that a scroll brings in with the current background, so under a TERM with
// bce (which tells the program it does) a blank there may show its own.
bool Matches(const Case& c, const Seen& seen, const Seen& expected) {
  if (seen.characters != expected.characters) return false;
  if (seen.backgrounds == expected.backgrounds) return true;
  if (c.kind != Kind::kPyte || std::string_view(c.term) != "xterm-256color") return false;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < c.width; ++column) {
      const char shown = seen.backgrounds[row][column];
      if (shown == expected.backgrounds[row][column]) continue;
      if (shown != '-' || expected.characters[row][column] != ' ') return false;
    }
  }
  return true;
}

std::string Describe(const Seen& seen) {
  std::string text;
  for (int row = 0; row < static_cast<int>(seen.characters.size()); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d ", row + 1);
    text += number + seen.characters[row] + " | " + seen.backgrounds[row] + "\n";
  }
  return text;
}

class EmulatorMatrix : public ::testing::TestWithParam<Case> {};

// Title, the three questions, readings (enough to scroll at 40 columns) and
// the exit: after each step every cell must be right.
TEST_P(EmulatorMatrix, EveryCellAsTheHeadlessHostShowsIt) {
  const Case& c = GetParam();
  const std::unique_ptr<Emulator> emulator = Open(c);
  const std::vector<std::string> steps = {
      "", " ", "60\r", "2\r", "\r", "2110\r", "1000\r", "35000\r", "123\r", "0\r",
  };
  std::string keys;
  for (const std::string& step : steps) {
    keys += step;
    SCOPED_TRACE("after the keys \"" + keys + "\"");
    if (!step.empty()) emulator->Type(step);
    const Seen expected = Expected(c.width, keys);
    Seen seen;
    const bool shown = TmuxSession::WaitUntil(
        [&] {
          seen = emulator->Screen();
          return Matches(c, seen, expected);
        },
        5s);
    ASSERT_TRUE(shown) << "expected:\n" << Describe(expected) << "seen:\n" << Describe(seen);
  }
  EXPECT_TRUE(TmuxSession::WaitUntil([&] { return emulator->ExitStatus().has_value(); }));
  EXPECT_EQ(emulator->ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EmulatorMatrix,
                         ::testing::Values(Case{"TmuxAsTmux80", Kind::kTmux, "tmux-256color", 80},
                                           Case{"TmuxAsTmux40", Kind::kTmux, "tmux-256color", 40},
                                           Case{"TmuxAsXterm80", Kind::kTmux, "xterm-256color", 80},
                                           Case{"TmuxAsXterm40", Kind::kTmux, "xterm-256color", 40},
                                           Case{"Screen80", Kind::kScreen, "screen", 80},
                                           Case{"Screen40", Kind::kScreen, "screen", 40},
                                           Case{"PyteAsScreen80", Kind::kPyte, "screen", 80},
                                           Case{"PyteAsScreen40", Kind::kPyte, "screen", 40},
                                           Case{"PyteAsXterm80", Kind::kPyte, "xterm-256color", 80},
                                           Case{"PyteAsXterm40", Kind::kPyte, "xterm-256color", 40},
                                           // No TERM at all: the safe form.
                                           Case{"PyteWithoutTerm80", Kind::kPyte, "-", 80}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A terminal that cannot move its cursor is refused as a non-terminal is:
// one line on standard error, exit status 1, the terminal untouched.
TEST(EmulatorMatrix, ATerminalWithoutCursorAddressingIsRefused) {
  TmuxSession session("TERM=dumb " + TmuxSession::Quote(QUILLMERE_PROGRAM) + " 2>stderr");
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 1);
  EXPECT_EQ(session.ReadFile("stderr"),
            "quillmere: TERM=dumb names a terminal that cannot move its cursor\n");
  EXPECT_EQ(session.ModeAfter(), session.ModeBefore());
  for (const std::string& row : session.Screen()) {
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace quillmere
