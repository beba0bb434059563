// TmuxSession: tmux run with posix_spawn, files polled in the session's own directory.
#include "tests/terminal/tmux_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/terminal/process_watch.h"

// Runs a shell command in a detached tmux pane and lets a test type at it, read its screen and
// learn how it ended. The constructor writes a wrapper script and starts a private server on it;
// the script leaves modes, flags and exit status as files in the session directory. Later calls
// ask tmux or read those files afresh, so the object caches nothing about the pane. Tmux and the
// command run on their own time, so callers poll with the Wait functions before they trust what
// they read.
extern char** environ;

namespace quillmere::test {
namespace {

// Runs `argv` with standard output captured and standard error discarded.
std::string Capture(const std::vector<std::string>& argv) {
  int out[2];
  // Callers see output only: a failed pipe, a failed spawn and a command that prints nothing all
  // give an empty string.
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in the order added, so the write end is copied onto standard
  // output before both original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Never the tmux of whoever runs the tests.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("TMUX=")) continue;
    environment.emplace_back(*e);
  }
  // Pointers are taken only once `environment` is complete, because growing it could move the
  // strings they point into.
  std::vector<char*> env;
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the loop below, or read would never report
  // end of file.
  close(out[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) result.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // Reaped only after the output is drained: a child blocked on a full pipe could not exit. After
  // a failed spawn there is no child to wait for.
  if (failed == 0) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return result;
}

// Whether `name` is an executable file in a directory of PATH.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  // "/usr/bin::/bin" is taken as "/usr/bin", "" and "/bin"; the empty piece stands for the current
  // directory.
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    const std::filesystem::path file = (directory.empty() ? "." : directory) / name;
    if (access(file.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The pane's title once the command has ended. tmux reads the terminal in
// order, so once it shows this title it has drawn all the command wrote.
constexpr std::string_view kEnded = "quillmere-test-ended";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, Options options) : columns_(options.columns) {
  // Without tmux every wait would only time out; say why at once instead.
  static const bool found = OnPath("tmux");
  if (!found)
    throw std::runtime_error("tmux not found on the PATH (tools/install-deps installs it)");
  std::random_device device;
  // Process id plus random number keep sessions apart, both within one test program and between
  // programs running at once.
  const std::string name = "qm-" + std::to_string(getpid()) + "-" + std::to_string(device());
  socket_ = name;
  char directory[] = "/tmp/quillmere-tmux-XXXXXX";
  dir_ = mkdtemp(directory) ? directory : "/tmp";
  {
    // The inner blocks close both files, and so flush them, before tmux is started on them.
    std::ofstream config(dir_ + "/tmux.conf");
    config << "set -g status off\nset -g default-terminal screen\n";
  }
  {
    const std::string d = Quote(dir_);
    std::ofstream wrapper(dir_ + "/run.sh");
    // The order matters. The trap runs a command because an ignored signal would stay ignored in
    // the child, while a caught one returns to its default there. `rc=$?` directly follows the
    // command, before stty replaces the status. The title goes out before the status file appears,
    // and that file is renamed into place so a poller never reads it half written. The last line
    // keeps the pane alive for reading.
    wrapper << "cd " << d << "\n"
            << "trap 'true' INT QUIT\n"
            << options.before << "\n"
            << "stty -g > " << d << "/before\n"
            << "grep flags /proc/$$/fdinfo/0 /proc/$$/fdinfo/1 > " << d << "/flags-before\n"
            << command << "\n"
            << "rc=$?\n"
            << "stty -g > " << d << "/after\n"
            << "grep flags /proc/$$/fdinfo/0 /proc/$$/fdinfo/1 > " << d << "/flags-after\n"
            << "printf '\\033]2;%s\\033\\\\' " << kEnded << "\n"
            << "echo $rc > " << d << "/rc.tmp && mv " << d << "/rc.tmp " << d << "/rc\n"
            << (options.text_after.empty() ? "" : "echo " + Quote(options.text_after) + "\n")
            << "exec sleep 3600\n";
  }
  Capture({"tmux", "-L", socket_, "-f", dir_ + "/tmux.conf", "new-session", "-d", "-x",
           std::to_string(options.columns), "-y", std::to_string(options.rows), "-s", "t",
           "sh " + Quote(dir_ + "/run.sh")});
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  std::error_code ignored;
  // The shared fallback directory is left alone. The error_code overload reports failure without
  // throwing, which a destructor must not do.
  if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ignored);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Capture(argv);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "t"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::SendLiteral(std::string_view text) const {
  // With -l a text such as "Enter" is typed letter by letter instead of being looked up as a key
  // name.
  Tmux({"send-keys", "-t", "t", "-l", std::string(text)});
}

void TmuxSession::SendBytes(std::string_view bytes) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "t", "-H"};
  // Unsigned, so that 0xc3 prints as "c3"; a negative char would widen to ffffffc3 and be cut to
  // "ff".
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    arguments.emplace_back(hex);
  }
  Tmux(arguments);
}

void TmuxSession::Resize(int columns, int rows) const {
  Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxSession::Screen() const {
  // Asked each time because Resize leaves `columns_` unchanged; that field serves only when tmux
  // gives no answer.
  const std::string width = Trimmed(Tmux({"display", "-p", "-t", "t", "#{pane_width}"}));
  const std::size_t columns =
      width.empty() ? static_cast<std::size_t>(columns_) : std::stoul(width);
  std::vector<std::string> rows;
  std::istringstream text(Tmux({"capture-pane", "-p", "-t", "t"}));
  for (std::string row; std::getline(text, row);) {
    if (row.size() < columns) row.resize(columns, ' ');
    rows.push_back(row);
  }
  return rows;
}

std::string TmuxSession::ScreenWithEscapes() const {
  return Tmux({"capture-pane", "-p", "-e", "-t", "t"});
}

TmuxSession::Cursor TmuxSession::CursorState() const {
  std::istringstream text(
      Tmux({"display", "-p", "-t", "t", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
  Cursor cursor;
  int flag = 0;
  // tmux counts from 0, so "0 2 1" becomes column 1, row 3, visible. Without a readable answer the
  // cursor stays at 0, 0 and hidden.
  if (text >> cursor.column >> cursor.row >> flag) {
    ++cursor.column;
    ++cursor.row;
    cursor.visible = flag != 0;
  }
  return cursor;
}

int TmuxSession::ProgramPid() const {
  const std::string shell = Trimmed(Tmux({"display", "-p", "-t", "t", "#{pane_pid}"}));
  if (shell.empty()) return 0;
  // The child of the wrapper shell that is not its final sleep.
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  int found = 0;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    // atoi gives 0 for names that are not numbers, which skips the other entries of /proc.
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name may itself hold blanks or parentheses, so fields are counted from the last
    // ')'. From "412 (sh) S 400" the rest is "S 400": state S, parent 400.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int parent;
    // A zombie has already ended and only waits to be reaped, so it does not count as the running
    // command.
    if (rest >> state >> parent && std::to_string(parent) == shell && state != 'Z') {
      found = pid;
      break;
    }
  }
  closedir(proc);
  // Checked after the scan, so a command that ended meanwhile is reported as gone.
  if (ExitStatus()) return 0;
  return found;
}

std::string TmuxSession::Row(int row) const {
  const std::vector<std::string> rows = Screen();
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
}

std::optional<int> TmuxSession::ExitStatus() const {
  const std::string rc = Trimmed(ReadFile("rc"));
  if (rc.empty()) return std::nullopt;
  return std::atoi(rc.c_str());
}

std::string TmuxSession::ModeBefore() const { return Trimmed(ReadFile("before")); }
std::string TmuxSession::ModeAfter() const { return Trimmed(ReadFile("after")); }
std::string TmuxSession::FlagsBefore() const { return Trimmed(ReadFile("flags-before")); }
std::string TmuxSession::FlagsAfter() const { return Trimmed(ReadFile("flags-after")); }

std::string TmuxSession::PaneFormat(const std::string& format) const {
  return Trimmed(Tmux({"display", "-p", "-t", "t", format}));
}

int TmuxSession::ServerPid() const { return std::atoi(PaneFormat("#{pid}").c_str()); }

void TmuxSession::LogOutput() const {
  // With -o a second call would close the pipe again, so call this once per session.
  Tmux({"pipe-pane", "-o", "-t", "t", "cat >> " + Quote(dir_ + "/output")});
}

std::string TmuxSession::Output() const { return ReadFile("output"); }

bool TmuxSession::WaitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so even a timeout of 0 ms checks the condition once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&] {
        // Rows are searched one at a time, so text that wraps onto the next row is not found.
        for (const std::string& row : Screen()) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
  // The status file can appear before tmux has drawn the last output, hence the title check as
  // well. `text_after` is printed later still and needs its own wait.
  return WaitUntil(
      [&] { return ExitStatus().has_value() && PaneFormat("#{pane_title}") == kEnded; }, timeout);
}

std::string TmuxSession::Quote(std::string_view text) {
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string TmuxSession::ReadFile(const std::string& name) const {
  std::ifstream file(dir_ + "/" + name);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::string Program() { return TmuxSession::Quote(QUILLMERE_PROGRAM); }

int ToTapeTypePrompt(TmuxSession& session) {
  if (!session.WaitForText("VHS Quillmere")) {
    ADD_FAILURE() << "no title screen";
    return 0;
  }
  const int pid = session.ProgramPid();
  if (pid == 0) {
    ADD_FAILURE() << "no program process";
    return 0;
  }
  session.SendLiteral(" ");
  if (!session.WaitForText("Enter tape type")) {
    ADD_FAILURE() << "no tape type prompt";
    return 0;
  }
  // The prompt can be on screen before the program reads again, so the text alone does not show
  // that it is ready.
  if (!TmuxSession::WaitUntil([&] { return WaitsForInput(pid); })) {
    ADD_FAILURE() << "the program never waited for input";
    return 0;
  }
  return pid;
}

// `next` should not be on the screen already, since old text would satisfy the wait at once.
bool Answer(const TmuxSession& session, std::string_view typed, std::string_view next) {
  if (!typed.empty()) session.SendLiteral(typed);
  session.SendKeys({"C-m"});
  return session.WaitForText(next);
}

}  // namespace quillmere::test
