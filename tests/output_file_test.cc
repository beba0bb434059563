#include "cli/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/line_sink.h"
#include "cli/questions.h"
#include "tests/helpers.h"
#include "tests/text_streams.h"

namespace quillmere {
namespace {

// A folder of its own for each test, removed with what it holds.
class Folder {
 public:
  Folder() {
    char path[] = "/tmp/quillmere_out_XXXXXX";
    path_ = mkdtemp(path);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }
  // The names in it, hidden ones too.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    DIR* dir = opendir(path_.c_str());
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
  }

 private:
  std::string path_;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

struct Ran {
  int status = -1;  // 128 + n after signal n
  std::string out, err;
};

// The real program with `args`, `input` on standard input (from a file),
// as the user `uid` when given; `before` runs in the child before the exec.
Ran RunProgram(const std::vector<std::string>& args, const std::string& input = "",
               const std::function<void()>& before = {}) {
  Folder files;
  Put(files / "in", input);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((files / "in").c_str(), O_RDONLY);
    const int out = open((files / "out").c_str(), O_WRONLY | O_CREAT, 0644);
    const int err = open((files / "err").c_str(), O_WRONLY | O_CREAT, 0644);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    if (before) before();
    test::ExecProgram(QUILLMERE_PROGRAM, args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(files / "out"),
          Slurp(files / "err")};
}

std::vector<std::string> Sp(std::vector<std::string> more) {
  std::vector<std::string> args = {"-t", "T-60", "-s", "SP"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// ---------------------------------------------------------------------------
// Whole lines to a pipe.

// Each write's bounds, as a pipe would take them: every write at most
// PIPE_BUF bytes and ending at a line end, but for a line longer than that.
TEST(WholeLines, EveryWriteIsWholeLinesOfAtMostTheLimit) {
  struct Case {
    std::string bytes;
    std::vector<std::size_t> writes;  // where each write ends
  };
  const Case cases[] = {
      {"", {}},
      {"ab\ncd\n", {6}},                        // within the limit: one write
      {"abc\nde\nfgh\n", {7, 11}},              // the limit is 8: cut after "de\n"
      {"abcdefgh\nij\n", {8, 12}},              // a line of the limit, then its end
      {"abcdefghijklmnopq\nr\n", {8, 16, 20}},  // a long line, cut where it must be
      {"ab\ncdefgh", {3, 9}},                   // a last line without its end
  };
  for (const Case& c : cases) {
    TextSink sink;
    WholeLineSink lines(sink, 8);
    EXPECT_TRUE(lines.Write(c.bytes));
    EXPECT_EQ(sink.Text(), c.bytes);
    EXPECT_EQ(sink.Writes(), c.writes) << testing::PrintToString(c.bytes);
  }
}

// The answers through the same sink, with lines of many lengths so that no
// block boundary falls at a line end by chance: every write ends a line.
TEST(WholeLines, AnswersGoOutInWholeLines) {
  const Question question = std::get<Question>(ReadArguments({{"-t", "T-60", "-s", "SP"}}));
  std::string input;
  std::mt19937 random(30);
  for (int i = 0; i < 30000; ++i) input += std::to_string(random() % 150000) + "\n";
  for (bool pauses : {false, true}) {
    std::vector<std::string> pieces;
    if (pauses) {
      for (std::size_t at = 0; at < input.size(); at += 7919) {
        pieces.push_back(input.substr(at, 7919));
      }
    } else {
      pieces.push_back(input);
    }
    TextSource in(pieces);
    TextSink sink;
    WholeLineSink lines(sink, PIPE_BUF);
    std::ostringstream err;
    ASSERT_EQ(AnswerQuestion(question, {in, false, lines, err}), 0) << err.str();
    std::size_t from = 0;
    for (std::size_t end : sink.Writes()) {
      ASSERT_LE(end - from, static_cast<std::size_t>(PIPE_BUF));
      ASSERT_EQ(sink.Text()[end - 1], '\n') << "a write ends inside a line, at " << end;
      from = end;
    }
    EXPECT_EQ(std::count(sink.Text().begin(), sink.Text().end(), '\n'), 30000);
  }
}

// What the model gives for the readings of the runs below, from the
// program's own answers given one at a time.
const std::vector<std::string> kReadings = {"1", "2110", "123456", "3000", "99999", "45"};

std::map<std::string, std::string> OwnAnswers() {
  std::map<std::string, std::string> answers;
  for (const std::string& reading : kReadings) {
    answers[reading] = RunProgram(Sp({reading})).out;
  }
  return answers;
}

// Where the kernel has `pid` asleep: "pipe_write" (or "anon_pipe_write")
// while a write waits for room.
std::string WaitChannel(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string channel;
  std::getline(in, channel);
  return channel;
}

// A real TERM in the middle of a long run into a pipe: the last line the
// reader gets is whole, and the answer to its reading.
TEST(WholeLines, AnEndingSignalLeavesTheReaderAWholeLastLine) {
  const std::map<std::string, std::string> answers = OwnAnswers();
  std::string input;
  for (int i = 0; i < 400000; ++i) input += kReadings[i % kReadings.size()] + "\n";
  Folder files;
  Put(files / "in", input);
  std::mt19937 random(7);
  for (int run = 0; run < 4; ++run) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(open((files / "in").c_str(), O_RDONLY), 0);
      dup2(out[1], 1);
      close(out[0]), close(out[1]);
      execl(QUILLMERE_PROGRAM, QUILLMERE_PROGRAM, "-t", "T-60", "-s", "SP", nullptr);
      _exit(127);
    }
    close(out[1]);
    // Read a random part of it, then end it by a signal and read the rest.
    const std::size_t before_signal = 20000 + random() % 2000000;
    std::string text;
    char buffer[8192];
    bool signalled = false;
    for (;;) {
      if (!signalled && text.size() >= before_signal) {
        // With the pipe full, a write larger than the room left would be
        // half done and waiting there when the signal comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (WaitChannel(pid).find("pipe_write") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
        }
        kill(pid, SIGTERM);
        signalled = true;
      }
      pollfd fd = {out[0], POLLIN, 0};
      if (poll(&fd, 1, 20000) <= 0) break;  // a hang fails the test, not the run
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(signalled) << "the run ended before the signal";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n') << "the last line was cut: " << text.substr(text.size() - 20);
    const std::size_t start = text.rfind('\n', text.size() - 2) + 1;
    const std::string last = text.substr(start);
    EXPECT_EQ(answers.at(last.substr(0, last.find('\t'))), last);
  }
}

// ---------------------------------------------------------------------------
// -o FILE.

TEST(OutputFile, ReplacesAFileOnlyOnceTheAnswersAreWhole) {
  Folder folder;
  const std::string file = folder / "answers";
  // A new file: 0666 less the umask.
  Ran run = RunProgram(Sp({"-o", file, "2110", "3000"}), "", [] { umask(027); });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Slurp(file), "2110\t60\n3000\t91\n");
  EXPECT_EQ(ModeOf(file), 0640u);
  // An existing one keeps its mode; --output and the = form alike.
  Put(file, "old\n", 0604);
  run = RunProgram(Sp({"--output=" + file, "-"}), "2110\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(file), "2110\t60\n");
  EXPECT_EQ(ModeOf(file), 0604u);
  // Anything refused: the file stays as it was, and the user is told.
  run = RunProgram(Sp({"-o", file, "3000", "x"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "quillmere: x: a reading is a whole number of at most 39 digits\n"
            "quillmere: " +
                file + ": left as it was\n");
  EXPECT_EQ(Slurp(file), "2110\t60\n");
  // The negative answer of --fit is an answer.
  run = RunProgram(Sp({"-o", file, "--fit", "3000", "60"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Slurp(file), "3000\t60\tdoes not fit: 91 minutes short\n");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"answers"}));
}

// A link is followed and its target replaced; the input may be the output.
TEST(OutputFile, FollowsLinksAndMayBeTheInput) {
  Folder folder;
  Put(folder / "list.csv", "0,News\n1000,Film\n");
  ASSERT_EQ(symlink("list.csv", (folder / "link").c_str()), 0);
  const Ran run = RunProgram({"-t", "T-120", "-s", "SP", "--chapters", folder / "list.csv",
                              "--format", "csv", "-o", folder / "link"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Slurp(folder / "list.csv"),
            "reading,start,end,title\n0,0:00:00.000,0:12:05.103,News\n"
            "1000,0:12:05.103,2:00:00.000,Film\n");
  struct stat st {};
  ASSERT_EQ(lstat((folder / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A link to a file not there yet makes it.
  ASSERT_EQ(symlink("new", (folder / "dangling").c_str()), 0);
  EXPECT_EQ(RunProgram(Sp({"-o", folder / "dangling", "2110"})).status, 0);
  EXPECT_EQ(Slurp(folder / "new"), "2110\t60\n");
}

// Not a regular file: written straight, never renamed over.
TEST(OutputFile, WritesStraightWhatIsNoRegularFile) {
  Folder folder;
  EXPECT_EQ(RunProgram(Sp({"-o", "/dev/null", "2110"})).status, 0);
  Ran run = RunProgram(Sp({"-o", "/dev/full", "2110"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "quillmere: /dev/full: No space left on device\n");
  run = RunProgram(Sp({"-o", "/dev/stdout", "2110"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2110\t60\n");
  // /dev/stdout on a pipe is the pipe.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  run = RunProgram(Sp({"-o", "/dev/stdout", "3000"}), "", [&] { dup2(pipe_fds[1], 1); });
  close(pipe_fds[1]);
  EXPECT_EQ(run.status, 0) << run.err;
  char piped[64] = {};
  EXPECT_EQ(read(pipe_fds[0], piped, sizeof piped), 8);
  EXPECT_STREQ(piped, "3000\t91\n");
  close(pipe_fds[0]);
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    const int fd = open(fifo.c_str(), O_RDONLY);
    const int into = open((folder / "read").c_str(), O_WRONLY | O_CREAT, 0600);
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      if (write(into, buffer, static_cast<std::size_t>(n)) != n) _exit(1);
    }
    _exit(0);
  }
  EXPECT_EQ(RunProgram(Sp({"-o", fifo, "3000"})).status, 0);
  waitpid(reader, nullptr, 0);
  EXPECT_EQ(Slurp(folder / "read"), "3000\t91\n");
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// FILE that cannot be written is refused before anything is read: the
// input's first byte is still there for the next reader.
// Whether a user other than root may run the program: not when the build
// lies in a folder only its owner enters, as a package build's does.
bool OthersMayRunTheProgram() {
  const pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0) _exit(1);
    _exit(access(QUILLMERE_PROGRAM, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(OutputFile, AnUnwritableFolderIsRefusedBeforeReading) {
  // Permissions bind everyone but root, so as root the program runs as
  // another user, who must be able to reach it.
  if (geteuid() == 0 && !OthersMayRunTheProgram()) {
    GTEST_SKIP() << "as root, with a program other users cannot reach";
  }
  Folder folder;
  ASSERT_EQ(mkdir((folder / "locked").c_str(), 0555), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.Path().c_str(), 65534, 65534), 0);
  }
  struct Case {
    std::string file, err;
  };
  const Case cases[] = {
      {folder / "locked/answers", "Permission denied"},
      {folder / "missing/answers", "No such file or directory"},
      {folder.Path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(write(in[1], "2110\n", 5), 5);
    const Ran run = RunProgram(Sp({"-o", c.file, "-"}), "", [&] {
      dup2(in[0], 0);
      // Permissions bind everyone but root: the test drops it.
      if (geteuid() == 0 && setuid(65534) != 0) _exit(126);
    });
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(run.err, "quillmere: " + c.file + ": " + c.err + "\n");
    close(in[1]);
    char byte = 0;
    EXPECT_EQ(read(in[0], &byte, 1), 1) << "the input was read";
    close(in[0]);
  }
}

// A write that fails (here past ulimit -f, with SIGXFSZ ignored, as a full
// disk would) leaves FILE as it was, with status 2 and the reason.
TEST(OutputFile, AFailedWriteLeavesTheFileAsItWas) {
  Folder folder;
  const std::string file = folder / "answers";
  Put(file, "old\n");
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "2110\n";
  const Ran run = RunProgram(Sp({"-o", file}), input, [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "quillmere: " + file + ": File too large\nquillmere: " + file + ": left as it was\n");
  EXPECT_EQ(Slurp(file), "old\n");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"answers"}));
}

// Not even SIGKILL in the middle leaves a temporary file, or a cut FILE.
TEST(OutputFile, AKilledRunLeavesNothingBehind) {
  Folder folder;
  const std::string file = folder / "answers";
  Put(file, "old\n");
  for (int signal : {SIGKILL, SIGTERM}) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      close(in[0]), close(in[1]);
      execl(QUILLMERE_PROGRAM, QUILLMERE_PROGRAM, "-t", "T-60", "-s", "SP", "-o", file.c_str(),
            nullptr);
      _exit(127);
    }
    close(in[0]);
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "2110\n";
    ASSERT_EQ(write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Until the program has written some of its answers.
    const std::string io = "/proc/" + std::to_string(pid) + "/io";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::ifstream stats(io);
      std::string name;
      long value = 0;
      long written = 0;
      while (stats >> name >> value) {
        if (name == "wchar:") written = value;
      }
      if (written >= 65536 || std::chrono::steady_clock::now() > deadline) break;
    }
    kill(pid, signal);
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Slurp(file), "old\n");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"answers"}));
  }
}

// Where the file system has no O_TMPFILE, the temporary file has a name;
// an ending signal removes it, and a Commit renames it over FILE.
TEST(OutputFile, ANamedTemporaryFileGoesWithAnEndingSignal) {
  Folder folder;
  const std::string file = folder / "answers";
  Put(file, "old\n", 0640);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    auto opened = OutputFile::Open(file, OutputFile::Temporary::kNamed);
    if (!std::holds_alternative<std::unique_ptr<OutputFile>>(opened)) _exit(1);
    std::get<std::unique_ptr<OutputFile>>(opened)->Sink().Write("half");
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(folder.Names().size(), 2u);  // the file and its temporary one
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"answers"}));
  EXPECT_EQ(Slurp(file), "old\n");

  auto opened = OutputFile::Open(file, OutputFile::Temporary::kNamed);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OutputFile>>(opened));
  OutputFile& output = *std::get<std::unique_ptr<OutputFile>>(opened);
  ASSERT_TRUE(output.Sink().Write("new\n"));
  EXPECT_EQ(output.Commit(), 0);
  EXPECT_EQ(Slurp(file), "new\n");
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"answers"}));
  // Without a Commit the temporary file goes and FILE stays.
  {
    auto dropped = OutputFile::Open(file, OutputFile::Temporary::kNamed);
    std::get<std::unique_ptr<OutputFile>>(dropped)->Sink().Write("lost\n");
  }
  EXPECT_EQ(Slurp(file), "new\n");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"answers"}));
}

}  // namespace
}  // namespace quillmere
