// The program's only mutable globals: what a signal handler must touch.
#include "host/terminal/signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace quillmere::signals {
namespace {

enum class Action : unsigned char { kNone, kBreak, kResize, kContinue, kStop, kEnd, kFault };

// Every catchable signal whose default is to end the process, by what it means here.
constexpr std::array kBreakSignals = {SIGINT, SIGQUIT};
constexpr std::array kEndSignals = {SIGHUP,  SIGTERM, SIGUSR1,  SIGUSR2,   SIGALRM,
                                    SIGPIPE, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                                    SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::array kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

std::atomic<bool> break_flag{false};
std::atomic<bool> resize_flag{false};
std::atomic<bool> continue_flag{false};
std::atomic<int> end_signal{0};
std::atomic<bool> ending{false};  // an ending signal came, taken by the host or not
std::atomic<int> wake_write_fd{-1};
std::atomic<int> tone_fd{-1};
std::atomic<bool> handed_back{false};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

System* calls = nullptr;
int wake_read_fd = -1;
int saved_tty_fd = -1;
int hand_back_fd = -1;
termios saved_mode;

// The host fills the slot not in use and then makes it current, so a
// handler never reads a half-written one.
struct Prepared {
  struct Bytes {
    char bytes[256];
    std::size_t size = 0;
  };
  Bytes stop, end;
};
std::array<Prepared, 2> prepared;
std::atomic<int> current{0};

std::array<Action, NSIG> action_of{};
std::array<struct sigaction, NSIG> previous;
std::terminate_handler previous_terminate = nullptr;

// A stack of its own for the fault handler, so that a stack overflow can
// still hand the terminal back.
alignas(16) char fault_stack[64 * 1024];

void Wake() {
  const int fd = wake_write_fd.load();
  if (fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes
  }
}

void Silence() {
  const int fd = tone_fd.load();
  if (fd < 0 || calls == nullptr) return;
  Retried([&] { return calls->Ioctl(fd, KIOCSOUND, 0); });
}

// As much of `bytes` as the terminal takes now; it may be stuck (flow
// control, nobody reading), and then the rest is dropped. Offered one
// sequence at a time, so that the terminal's refusal falls between two.
void WriteWithoutWaiting(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t end = done + SequenceLength(std::string_view(bytes + done, size - done));
    pollfd out{hand_back_fd, POLLOUT, 0};
    const timespec now{};
    const int ready = calls->Poll(&out, 1, &now);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(out.revents & POLLOUT)) return;
    const ssize_t n = calls->Write(hand_back_fd, bytes + done, end - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void SetAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

void Unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void OnSignal(int signal);

// Stops as the default for `signal` would, with the terminal handed back; a
// stop the kernel discards (no job control) returns at once.
void Stop(int signal) {
  HandBack(Why::kStop);
  struct sigaction ours;
  sigaction(signal, nullptr, &ours);
  SetAction(signal, SIG_DFL);
  Unblock(signal);
  raise(signal);
  sigaction(signal, &ours, nullptr);
}

void OnSignal(int signal) {
  const int saved_errno = errno;
  switch (action_of[signal]) {
    case Action::kNone: break;
    case Action::kBreak:
      Silence();
      break_flag.store(true);
      break;
    case Action::kResize: resize_flag.store(true); break;
    case Action::kContinue: continue_flag.store(true); break;
    case Action::kStop:
      // With an end due the program must end, not stop again: the call that
      // asked from the background (taking the terminal) then fails with
      // EINTR, as this handler does not restart it.
      if (ending.load()) break;
      Stop(signal);
      continue_flag.store(true);
      break;
    case Action::kEnd: {
      // The host ends at its next step; if one is already due, it may be
      // stuck, so this one does not wait for it.
      ending.store(true);
      int none = 0;
      if (!end_signal.compare_exchange_strong(none, signal)) {
        HandBack(Why::kEnd);
        DieBySignal(signal);
      }
      break;
    }
    case Action::kFault: HandBack(Why::kEnd); DieBySignal(signal);
  }
  Wake();
  errno = saved_errno;
}

void OnTerminate() {
  HandBack(Why::kEnd);
  std::set_terminate(previous_terminate);  // it reports the exception, then aborts
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

bool IgnoredNow(int signal) {
  struct sigaction now;
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

void Install(System& sys, int tty_fd, int out_fd, const termios& saved) {
  calls = &sys;
  saved_tty_fd = tty_fd;
  hand_back_fd = out_fd;
  saved_mode = saved;
  handed_back.store(true);  // nothing to give back until the host has taken it
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_fd = fds[0];
    wake_write_fd.store(fds[1]);
  }
  stack_t stack{};
  stack.ss_sp = fault_stack;
  stack.ss_size = sizeof fault_stack;
  sigaltstack(&stack, nullptr);

  action_of.fill(Action::kNone);
  for (int s : kBreakSignals) action_of[s] = Action::kBreak;
  action_of[SIGWINCH] = Action::kResize;
  action_of[SIGCONT] = Action::kContinue;
  // Left as found when ignored: whoever started us asked for that (nohup, say).
  // The background's stops (taking the terminal, or reading it, from the
  // background) are caught too, so that an ending signal that comes while
  // the program waits to be brought to the foreground ends it.
  for (int s : kStopSignals) {
    if (!IgnoredNow(s)) action_of[s] = Action::kStop;
  }
  for (int s : kEndSignals) {
    if (!IgnoredNow(s)) action_of[s] = Action::kEnd;
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    if (!IgnoredNow(s)) action_of[s] = Action::kEnd;
  }
  for (int s : kFaultSignals) action_of[s] = Action::kFault;

  struct sigaction action {};
  action.sa_handler = OnSignal;
  // One handler at a time: a hand-back is never cut into by another.
  sigemptyset(&action.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (action_of[s] != Action::kNone) sigaddset(&action.sa_mask, s);
  }
  for (int s = 1; s < NSIG; ++s) {
    if (action_of[s] == Action::kNone) continue;
    // A background stop interrupts what asked for the terminal, so that the
    // asker sees an end that came meanwhile (see kStop).
    const bool background_stop = s == SIGTTIN || s == SIGTTOU;
    action.sa_flags =
        (background_stop ? 0 : SA_RESTART) | (action_of[s] == Action::kFault ? SA_ONSTACK : 0);
    sigaction(s, &action, &previous[s]);
  }
  previous_terminate = std::set_terminate(OnTerminate);
}

void Uninstall() noexcept {
  std::set_terminate(previous_terminate);
  for (int s = 1; s < NSIG; ++s) {
    if (action_of[s] != Action::kNone) sigaction(s, &previous[s], nullptr);
  }
  action_of.fill(Action::kNone);
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  const int fd = wake_write_fd.exchange(-1);
  if (fd >= 0) close(fd);
  if (wake_read_fd >= 0) close(wake_read_fd);
  wake_read_fd = -1;
  tone_fd.store(-1);
  break_flag.store(false);
  resize_flag.store(false);
  continue_flag.store(false);
  end_signal.store(0);
  ending.store(false);
}

const termios& SavedMode() { return saved_mode; }

void RestoreSavedMode() noexcept {
  if (saved_tty_fd < 0 || calls == nullptr) return;
  // Set from the background too: the mode is ours to give back, and with
  // SIGTTOU blocked the terminal neither stops us nor refuses.
  sigset_t block, previous_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous_mask);
  Retried([] { return calls->SetMode(saved_tty_fd, &saved_mode); });
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

void SetToneDevice(int fd) { tone_fd.store(fd); }

std::size_t SequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  std::size_t i = 1;
  if (bytes[0] == '\x1b') {
    // ESC [ parameters... final, or ESC and one byte.
    if (i < bytes.size() && bytes[i] == '[') {
      for (++i; i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e); ++i) {
      }
    }
    return std::min(i + 1, bytes.size());
  }
  while (i < bytes.size() && bytes[i] != '\x1b') ++i;
  return i;
}

void PrepareHandBack(std::string_view stop, std::string_view end) {
  const int next = 1 - current.load();
  Prepared& slot = prepared[static_cast<std::size_t>(next)];
  const auto keep = [](Prepared::Bytes& into, std::string_view bytes) {
    into.size = std::min(bytes.size(), sizeof into.bytes);
    std::memcpy(into.bytes, bytes.data(), into.size);
  };
  keep(slot.stop, stop);
  keep(slot.end, end);
  current.store(next);
}

void HandBack(Why why) noexcept {
  if (calls == nullptr || handed_back.exchange(true)) return;
  Silence();
  const Prepared& slot = prepared[static_cast<std::size_t>(current.load())];
  const Prepared::Bytes& bytes = why == Why::kStop ? slot.stop : slot.end;
  if (hand_back_fd >= 0) WriteWithoutWaiting(bytes.bytes, bytes.size);
  RestoreSavedMode();
}

void Retaken() { handed_back.store(false); }
bool HandedBack() { return handed_back.load(); }

StopsHeld::StopsHeld() {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTSTP);
  sigprocmask(SIG_BLOCK, &block, &previous_);
}

StopsHeld::~StopsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool TakeBreak() { return break_flag.exchange(false); }
bool TakeResize() { return resize_flag.exchange(false); }
bool TakeContinue() { return continue_flag.exchange(false); }
int TakeEnd() { return end_signal.exchange(0); }
bool EndPending() { return end_signal.load() != 0; }

int WakeFd() { return wake_read_fd; }

void DrainWake() {
  char buffer[64];
  while (wake_read_fd >= 0 && read(wake_read_fd, buffer, sizeof buffer) > 0) {
  }
}

void DieBySignal(int signal) {
  SetAction(signal, SIG_DFL);
  Unblock(signal);
  raise(signal);
  _exit(128 + signal);  // only if the signal's default is to go on
}

}  // namespace quillmere::signals
