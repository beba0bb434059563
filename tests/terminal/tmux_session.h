// TmuxSession: a command run in a detached pane of a private tmux server, for real-terminal tests.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::test {

// Starts `command` (a shell command line) through a wrapper shell that records
// the terminal mode before and after it (`stty -g`) and its exit status, then
// keeps the pane open so that the final screen can be read. The wrapper
// ignores-by-handler SIGINT and SIGQUIT, so the quit key only reaches the
// command. Each session has its own server socket and its own directory
// (Dir(), where the command runs and may keep files), and the destructor kills
// the server and removes the directory, also when a test fails. Without tmux
// on the PATH the constructor throws, so the test fails at once.
class TmuxSession {
 public:
  struct Options {
    int columns = 80;
    int rows = 25;
    // Run before the command, e.g. "set -m" for job control as in an
    // interactive shell.
    std::string before = "";
    // A line the wrapper prints once the command has ended, as a shell's
    // next output would appear.
    std::string text_after = "";
  };
  explicit TmuxSession(const std::string& command) : TmuxSession(command, Options{}) {}
  TmuxSession(const std::string& command, Options options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::string& Dir() const { return dir_; }

  // Runs tmux on the private server; its standard output.
  std::string Tmux(const std::vector<std::string>& arguments) const;

  void SendKeys(const std::vector<std::string>& keys) const;  // key names: "C-m", "F1", "C-\\"
  void SendLiteral(std::string_view text) const;              // typed as it stands
  void SendBytes(std::string_view bytes) const;               // raw bytes, any values
  void Resize(int columns, int rows) const;

  // The pane's rows, each padded with blanks to the pane's width.
  std::vector<std::string> Screen() const;
  std::string Row(int row) const;  // row 1 at the top; "" below the last
  // The pane's content with its SGR sequences (capture-pane -e).
  std::string ScreenWithEscapes() const;

  struct Cursor {
    int column = 0;  // from 1, as the screen counts
    int row = 0;
    bool visible = false;
    bool operator==(const Cursor&) const = default;
  };
  Cursor CursorState() const;

  // The command's process id (the wrapper shell's child), 0 once it has gone.
  int ProgramPid() const;
  // The command's exit status as the shell reports it (128 + n after signal n),
  // once it has ended.
  std::optional<int> ExitStatus() const;
  std::string ModeBefore() const;  // stty -g before the command
  std::string ModeAfter() const;   // and after
  // The file status flags (fcntl F_GETFL, as /proc shows them) of the
  // terminal that standard input and output share, before and after.
  std::string FlagsBefore() const;
  std::string FlagsAfter() const;
  // A tmux format about the pane, e.g. "#{wrap_flag}".
  std::string PaneFormat(const std::string& format) const;
  // The tmux server's process id, to stop it (so nobody reads the pane).
  int ServerPid() const;

  // From now on every byte the command writes to the terminal is kept
  // (pipe-pane); Output() is what has been kept so far. A tone on a terminal
  // without a tone generator is its bell byte, 0x07.
  void LogOutput() const;
  std::string Output() const;

  // Polls `condition` every few milliseconds until it holds or `timeout` passes.
  static bool WaitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(3));
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;
  // Until the command has ended and the pane shows everything it wrote.
  bool WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;

  // `text` quoted for the shell.
  static std::string Quote(std::string_view text);
  std::string ReadFile(const std::string& name) const;  // a file in Dir(); "" if none

 private:
  std::string socket_;
  std::string dir_;
  int columns_;
};

// The real program, as a command for a session.
std::string Program();

// Passes the program's title screen and waits until it sleeps at the tape
// type prompt with every byte dealt with. Its pid; 0, with a failure added
// that names the step, if it never got there.
int ToTapeTypePrompt(TmuxSession& session);

// Types `typed` (nothing, for Enter alone) and Enter; whether `next` then shows.
bool Answer(const TmuxSession& session, std::string_view typed, std::string_view next);

}  // namespace quillmere::test
