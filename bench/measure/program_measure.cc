// The real program through a pseudo-terminal: start-up time, the bytes it
// writes, key-to-echo latency, processor time while it waits, peak memory.
//
//   quillmere_measure PROGRAM [ROUNDS [bytes]]
//
// The program is told the TERM of the environment. With "bytes", only the
// bytes are measured: one start, no idle time.
//
// Prints one "name value" line per figure (bench/report reads them), or a
// line "error ..." and exit status 1 when the program did not behave.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "texts/screens.h"

namespace quillmere {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct MeasureError {
  std::string what;
};

[[noreturn]] void Fail(std::string what) { throw MeasureError{std::move(what)}; }

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// The last word of a screen text: spaces go out as cursor moves, so whole
// texts cannot be looked for in the bytes, but a last word can.
std::string LastWord(std::string_view text) {
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  return std::string(text.substr(text.rfind(' ') + 1));
}

// The program on its own pseudo-terminal of 80 x 25, started at construction.
class Session {
 public:
  explicit Session(const std::string& program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) Fail("forkpty failed");
    if (pid_ == 0) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pid_t Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }
  Clock::time_point LastByte() const { return last_byte_; }
  std::string& Output() { return output_; }

  void Type(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      Fail("could not type");
    }
  }

  // Reads until `done` holds for the output, or fails after `limit`.
  void ReadUntil(const std::function<bool(const std::string&)>& done, const char* waiting_for,
                 Clock::duration limit = 5s) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done(output_)) {
      if (!ReadSome(deadline)) Fail(std::string("no ") + waiting_for);
    }
  }

  // Reads until nothing has come for `quiet`: the output of one step, whole.
  void ReadUntilQuiet(Clock::duration quiet = 50ms, Clock::duration limit = 5s) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (!ReadSome(std::min(deadline, Clock::now() + quiet))) return;
    }
    Fail("the program never went quiet");
  }

  // The end after a key that ends the program: the rest of the output, then
  // the exit status and the child's resource use.
  int WaitForEnd(rusage& usage) {
    const Clock::time_point deadline = Clock::now() + 5s;
    while (ReadSome(deadline)) {
    }
    int status = 0;
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

  // Ends it by SIGTERM, which the program obeys at once.
  void Stop() {
    kill(pid_, SIGTERM);
    rusage usage{};
    WaitForEnd(usage);
  }

 private:
  // One read of whatever is there; false on time-out or once the terminal
  // is closed (EIO after the program has gone).
  bool ReadSome(Clock::time_point deadline) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() < 0) return false;
      pollfd p{master_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      char buffer[8192];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      last_byte_ = Clock::now();
      output_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  Clock::time_point started_;
  Clock::time_point last_byte_;
  std::string output_;
};

void Print(const char* name, double value) { std::printf("%s %.6g\n", name, value); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  std::size_t rank = static_cast<std::size_t>(p / 100 * static_cast<double>(v.size()) + 0.999999);
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

bool HasTitle(const std::string& out) {
  return out.find(LastWord(screens::kNotice.back())) != std::string::npos;
}

// Waits for the whole title screen; true start-up time is then from the
// fork to the last byte of it.
void AwaitTitle(Session& session) {
  session.ReadUntil(HasTitle, "title screen");
  session.ReadUntilQuiet();
}

// Start to the last byte of the title screen, over `runs` starts.
void MeasureStartUp(const std::string& program, int runs) {
  std::vector<double> ms;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    Session session(program);
    AwaitTitle(session);
    ms.push_back(Microseconds(session.LastByte() - session.Started()) / 1000);
    bytes = session.Output().size();
    session.Stop();
  }
  Print("startup_runs", runs);
  Print("startup_ms_median", Median(ms));
  Print("startup_ms_min", *std::min_element(ms.begin(), ms.end()));
  Print("startup_ms_max", *std::max_element(ms.begin(), ms.end()));
  Print("title_bytes", static_cast<double>(bytes));
}

// user + system time of a process, in clock ticks (/proc/<pid>/stat fields 14 and 15).
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; rest >> field && index <= 15; ++index) {
    if (index >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// Time on a processor in nanoseconds, finer than ticks (0 where not kept).
double CpuNanoseconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  schedstat >> ns;
  return ns;
}

long StatusKilobytes(pid_t pid, std::string_view key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

// A digit typed at the tape type prompt until its echo has come back, then
// Backspace until its output has come, `rounds` times. The bytes of each are
// learnt first, from two untimed rounds.
void MeasureEcho(Session& session, int rounds) {
  auto learn = [&](std::string_view key) {
    session.Output().clear();
    session.Type(key);
    session.ReadUntilQuiet();
    return session.Output();
  };
  const std::string first_echo = learn("6");
  learn("\x7f");
  const std::string echo = learn("6");
  const std::string erase = learn("\x7f");
  if (echo.find('6') == std::string::npos || erase.empty()) Fail("no echo at the tape type prompt");

  std::vector<double> us;
  for (int i = 0; i < rounds; ++i) {
    // A pause first, so that each key finds the program asleep in its wait, as a typist's does.
    std::this_thread::sleep_for(2ms);
    session.Output().clear();
    const Clock::time_point typed = Clock::now();
    session.Type("6");
    session.ReadUntil([&](const std::string& out) { return out.size() >= echo.size(); }, "echo");
    us.push_back(Microseconds(session.LastByte() - typed));
    if (session.Output() != echo) Fail("an echo other than the first");
    session.Output().clear();
    session.Type("\x7f");
    session.ReadUntil([&](const std::string& out) { return out.size() >= erase.size(); }, "erase");
    if (session.Output() != erase) Fail("an erase other than the first");
  }
  Print("echo_bytes_first", static_cast<double>(first_echo.size()));
  Print("echo_bytes", static_cast<double>(echo.size()));
  Print("erase_bytes", static_cast<double>(erase.size()));
  Print("echo_rounds", rounds);
  Print("echo_us_median", Median(us));
  Print("echo_us_p99", Percentile(us, 99));
  Print("echo_us_max", *std::max_element(us.begin(), us.end()));
}

void MeasureIdle(Session& session, std::chrono::seconds span) {
  session.ReadUntilQuiet(100ms);  // past the decoder's quiet time after the last key
  const long ticks_before = CpuTicks(session.Pid());
  const double ns_before = CpuNanoseconds(session.Pid());
  std::this_thread::sleep_for(span);
  const long ticks = CpuTicks(session.Pid()) - ticks_before;
  const double ns = CpuNanoseconds(session.Pid()) - ns_before;
  const double seconds = static_cast<double>(span.count());
  Print("idle_seconds", seconds);
  Print("idle_cpu_ticks", static_cast<double>(ticks));
  Print("idle_cpu_percent",
        100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds);
  Print("idle_cpu_percent_schedstat", 100.0 * ns / 1e9 / seconds);
}

// T-60, SP, the table's one-hour reading, then the reading 2110: the bytes
// from Enter to the next prompt, and those of the result line among them.
void MeasureReading(Session& session) {
  for (std::string_view answer : {"60\r", "2\r", "\r", "2110"}) {
    session.Type(answer);
    session.ReadUntilQuiet();
  }
  if (session.Output().find(LastWord(screens::kEnterCounter)) == std::string::npos) {
    Fail("no counter prompt");
  }
  session.Output().clear();
  const Clock::time_point entered = Clock::now();
  session.Type("\r");
  session.ReadUntilQuiet();
  const std::string& out = session.Output();
  const std::string last = LastWord(screens::kMinutesIntoTheTape);
  const std::size_t tape = out.find(last);
  const std::size_t counter = out.find("Counter");
  if (tape == std::string::npos || counter == std::string::npos) Fail("no result line");
  // The result line runs from the cursor move before its first word to its last word.
  const std::size_t start = out.rfind('\x1b', counter);
  Print("reading_bytes", static_cast<double>(out.size()));
  Print("result_line_bytes", static_cast<double>(tape + last.size() - start));
  Print("reading_us", Microseconds(session.LastByte() - entered));
}

// The whole screen drawn again, as after the terminal's size changed.
void MeasureRedraw(Session& session) {
  session.Output().clear();
  kill(session.Pid(), SIGWINCH);
  session.ReadUntil([](const std::string& out) { return !out.empty(); }, "redraw");
  session.ReadUntilQuiet();
  Print("redraw_bytes", static_cast<double>(session.Output().size()));
}

void MeasureSession(const std::string& program, int rounds, bool bytes_only) {
  Session session(program);
  AwaitTitle(session);
  session.Type(" ");
  session.ReadUntilQuiet();
  if (session.Output().find("T-180)") == std::string::npos) Fail("no tape type prompt");
  MeasureEcho(session, rounds);
  if (!bytes_only) MeasureIdle(session, 5s);
  MeasureReading(session);
  MeasureRedraw(session);
  Print("vmhwm_kb", static_cast<double>(StatusKilobytes(session.Pid(), "VmHWM")));
  session.Type("0\r");
  rusage usage{};
  const int status = session.WaitForEnd(usage);
  Print("maxrss_kb", static_cast<double>(usage.ru_maxrss));
  if (!WIFEXITED(status)) Fail("the program did not exit");
  Print("exit_status", WEXITSTATUS(status));
}

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 500;
  const bool bytes_only = argc > 3 && std::string_view(argv[3]) == "bytes";
  signal(SIGPIPE, SIG_IGN);
  try {
    quillmere::MeasureStartUp(program, bytes_only ? 1 : 20);
    quillmere::MeasureSession(program, rounds, bytes_only);
  } catch (const quillmere::MeasureError& error) {
    std::printf("error %s\n", error.what.c_str());
    return 1;
  }
  return 0;
}
