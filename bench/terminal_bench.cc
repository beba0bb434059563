// The terminal back end: bytes and time for a redraw and an echo, and, through a
// pseudo-terminal, the key-to-echo round trip. (Idle processor time is measured
// on the real program, by quillmere_measure.)
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/terminal/escape_writer.h"

namespace quillmere {
namespace {

// As terminfo describes xterm-256color, and screen (or an unknown TERM).
constexpr TerminalCaps kXterm{.back_colour_erase = true, .erase_characters = true};
constexpr TerminalCaps kScreen{};

// A whole screen of letters, odd rows bright white on magenta, even rows on
// black, drawn again from nothing.
void BM_FullRedraw(benchmark::State& state, TerminalCaps caps) {
  EscapeWriter writer(80, caps);
  writer.Start(25, 80);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      writer.PutCell({row, column}, {static_cast<unsigned char>('A' + (row * column) % 26),
                                     Attribute{static_cast<std::uint8_t>(row % 2 ? 0x5F : 0x0F)}});
    }
  }
  writer.Draw();
  std::size_t bytes = 0;
  for (auto _ : state) {
    writer.ClearPending();
    writer.Redraw();
    bytes = writer.Draw().size();
    benchmark::DoNotOptimize(writer.Draw().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_FullRedraw, xterm_256color, kXterm);
BENCHMARK_CAPTURE(BM_FullRedraw, screen, kScreen);

// A digit at a new place and in a new colour: the cursor and colours were left elsewhere.
void BM_EchoOneDigit(benchmark::State& state, TerminalCaps caps) {
  EscapeWriter writer(80, caps);
  writer.Start(25, 80);
  std::size_t bytes = 0;
  unsigned char digit = '0';
  for (auto _ : state) {
    digit = digit == '9' ? '0' : digit + 1;
    writer.PutCell({1, 1}, {digit, Attribute{0x07}});
    writer.Draw();
    writer.ClearPending();
    writer.PutCell({12, 30}, {digit, Attribute{0x0F}});
    bytes = writer.Draw().size();
    benchmark::DoNotOptimize(writer.Draw().data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_EchoOneDigit, xterm_256color, kXterm);

// The driver program, beside this benchmark in the build directory.
std::string DriverPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return self.substr(0, self.rfind('/') + 1) + "terminal_host_driver";
}

struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child StartDriver(const char* scene) {
  Child child;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    const std::string driver = DriverPath();
    execl(driver.c_str(), driver.c_str(), scene, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Reads from the terminal until `until` holds for what came, or a second passes.
bool ReadUntil(int fd, std::string& seen, const std::function<bool(const std::string&)>& until) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!until(seen)) {
    pollfd p{fd, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline || poll(&p, 1, 1000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

void Stop(Child& child) {
  kill(child.pid, SIGTERM);
  std::string rest;
  ReadUntil(child.master, rest,
            [](const std::string& s) { return s.find("\x1b[?25h") != std::string::npos; });
  waitpid(child.pid, nullptr, 0);
  close(child.master);
}

// One digit written to the terminal, until its echo has come back: the
// pseudo-terminal both ways, the poll wake-up, the decoder, one write.
void BM_KeyToEchoRoundTrip(benchmark::State& state) {
  Child child = StartDriver("echo");
  std::string seen;
  // Started once the scrolling region is set, the last of the start's bytes.
  if (!ReadUntil(child.master, seen,
                 [](const std::string& s) { return s.find("\x1b[1;24r") != std::string::npos; })) {
    state.SkipWithError("the driver did not start");
    Stop(child);
    return;
  }
  std::vector<double> microseconds;
  char digit = '0';
  for (auto _ : state) {
    digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
    seen.clear();
    const auto start = std::chrono::steady_clock::now();
    if (write(child.master, &digit, 1) != 1) break;
    if (!ReadUntil(child.master, seen,
                   [digit](const std::string& s) { return s.find(digit) != std::string::npos; })) {
      state.SkipWithError("no echo");
      break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    microseconds.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
  }
  Stop(child);
  if (!microseconds.empty()) {
    std::sort(microseconds.begin(), microseconds.end());
    state.counters["median_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
  }
}
BENCHMARK(BM_KeyToEchoRoundTrip)->UseManualTime()->Iterations(2000);

}  // namespace
}  // namespace quillmere
