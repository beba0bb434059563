#include "cli/responses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quillmere {
namespace {

TEST(Respond, HelpNamesEveryOptionWithinEightyColumns) {
  const Response help = Respond(Help{});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: quillmere [--help | --version] ")) << help.out;
  EXPECT_TRUE(help.out.ends_with("\n"));
  for (std::string_view option :
       {"-h, --help",  "--version",         "-t, --tape",       "-s, --speed",     "-H, --hour",
        "-k, --known", "--known-from FILE", "--curve",          "--then R=SPEED",  "--format FORM",
        "--at",        "--chart",           "--step",           "--left",          "--fit",
        "E- (PAL)",    "-o, --output FILE", "--offset [-]TIME", "--duration TIME", "--join-equal",
        "ogm"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// What the real program writes, and how it ends.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + n after signal n
};

// Runs the built program with `arguments`, standard input from /dev/null and
// standard output and error into pipes: no terminal anywhere, so a program
// that tried to take one over would say it needs one and end with status 1.
Outcome RunWithoutTerminal(const std::vector<std::string>& arguments) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> argv_strings = {QUILLMERE_PROGRAM};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // setsid: no controlling terminal either, so /dev/tty cannot be opened.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Outcome run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, 5000) <= 0) break;  // a program that hangs fails below
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (failed != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(ProgramOptions, AnswerWithoutATerminal) {
  const std::string help = Respond(Help{}).out;
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, help, "", 0},
      {{"-h"}, help, "", 0},
      {{"--version"},
       "quillmere " QUILLMERE_VERSION "\nCopyright (C) 2026 the Quillmere developers.\n"
       "License MIT: free to use, copy, change and give away. There is NO WARRANTY.\n",
       "",
       0},
      {{"--bogus"},
       "",
       "quillmere: unknown argument '--bogus'\nTry 'quillmere --help' for more information.\n",
       2},
      {{"2110", "--help"}, help, "", 0},
      {{"-t", "T-60", "-s", "SP", "2110"}, "2110\t60\n", "", 0},
      {{"-t", "T-60", "-s", "SP"}, "", "", 0},  // no readings on standard input
      {{"-t", "T-60", "-s", "SP", "--bogus"},
       "",
       "quillmere: unknown argument '--bogus'\nTry 'quillmere --help' for more information.\n",
       2},
      // Without arguments it is the full-screen program, which needs a terminal.
      {{},
       "",
       "quillmere: needs a terminal: run it with standard input and output on a terminal\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Outcome run = RunWithoutTerminal(c.arguments);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

// "quillmere MAJOR.MINOR.PATCH" on the first line, as packages and scripts
// expect it.
std::string FileText(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The manual page as it reads: roff's escaped minus and font changes gone.
std::string ManualText() {
  std::string text = FileText(std::string(QUILLMERE_SOURCE_DIR) + "/doc/quillmere.1");
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (text.compare(i, 2, "\\f") == 0) {
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// SP to reading 2890, then EP: the one worked example of two speeds, the
// same in --help, the manual and the README, with the answer the program
// gives; and each says plainly that EP is the 4-hour speed here.
TEST(ProgramOptions, TheWorkedExampleOfTwoSpeedsIsTheProgramsOwn) {
  const std::string command = "quillmere -t T-120 -s SP --then 2890=EP 5000";
  const Outcome run = RunWithoutTerminal({"-t", "T-120", "-s", "SP", "--then", "2890=EP", "5000"});
  EXPECT_EQ(run.out, "5000\t155\n");
  EXPECT_EQ(run.status, 0);
  const std::string help = Respond(Help{}).out;
  const std::string manual = ManualText();
  const std::string readme = FileText(std::string(QUILLMERE_SOURCE_DIR) + "/README.md");
  struct Document {
    std::string_view name;
    const std::string& text;
    std::string answer, ep;
  };
  for (const Document& d :
       {Document{"--help", help, command + " gives 155", "4 h on a T-120"},
        Document{"manual", manual, command + "\n5000\t155\n", "4-hour speed"},
        Document{"README", readme, command + "\n    5000    155\n", "4-hour speed"}}) {
    EXPECT_NE(d.text.find(command), std::string::npos) << d.name;
    EXPECT_NE(d.text.find(d.answer), std::string::npos) << d.name;
    EXPECT_NE(d.text.find(d.ep), std::string::npos) << d.name;
    EXPECT_NE(d.text.find("SLP"), std::string::npos) << d.name;
  }
}

TEST(ProgramOptions, TheVersionIsThreeNumbers) {
  const std::string out = RunWithoutTerminal({"--version"}).out;
  const std::string first = out.substr(0, out.find('\n') + 1);
  ASSERT_TRUE(first.starts_with("quillmere ") && first.ends_with("\n")) << out;
  std::istringstream version(first.substr(10, first.size() - 11));
  int parts = 0;
  for (std::string part; std::getline(version, part, '.'); ++parts) {
    EXPECT_TRUE(!part.empty() && part.find_first_not_of("0123456789") == std::string::npos) << part;
  }
  EXPECT_EQ(parts, 3) << out;
}

}  // namespace
}  // namespace quillmere
