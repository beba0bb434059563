// The program's only mutable globals: what a signal handler must touch.
#include "host/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace quillmere::signals {
namespace {

std::atomic<bool> break_flag{false};
std::atomic<bool> resize_flag{false};
std::atomic<bool> continue_flag{false};
std::atomic<int> end_signal{0};
std::atomic<int> wake_write_fd{-1};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

int wake_read_fd = -1;
int saved_tty_fd = -1;
termios saved_mode;

constexpr std::array kHandled = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT};
std::array<struct sigaction, kHandled.size()> previous;

void OnSignal(int signal) {
  const int saved_errno = errno;
  switch (signal) {
    case SIGINT:
    case SIGQUIT: break_flag.store(true); break;
    case SIGWINCH: resize_flag.store(true); break;
    case SIGCONT: continue_flag.store(true); break;
    default: end_signal.store(signal); break;
  }
  const int fd = wake_write_fd.load();
  if (fd >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes
  }
  errno = saved_errno;
}

}  // namespace

void Install(int tty_fd, const termios& saved) {
  saved_tty_fd = tty_fd;
  saved_mode = saved;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_fd = fds[0];
    wake_write_fd.store(fds[1]);
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kHandled.size(); ++i) {
    sigaction(kHandled[i], &action, &previous[i]);
  }
}

void Uninstall() noexcept {
  for (std::size_t i = 0; i < kHandled.size(); ++i) sigaction(kHandled[i], &previous[i], nullptr);
  const int fd = wake_write_fd.exchange(-1);
  if (fd >= 0) close(fd);
  if (wake_read_fd >= 0) close(wake_read_fd);
  wake_read_fd = -1;
}

bool TakeBreak() { return break_flag.exchange(false); }
bool TakeResize() { return resize_flag.exchange(false); }
bool TakeContinue() { return continue_flag.exchange(false); }
int TakeEnd() { return end_signal.exchange(0); }

int WakeFd() { return wake_read_fd; }

void DrainWake() {
  char buffer[64];
  while (wake_read_fd >= 0 && read(wake_read_fd, buffer, sizeof buffer) > 0) {
  }
}

void RestoreSavedMode() noexcept {
  if (saved_tty_fd < 0) return;
  while (tcsetattr(saved_tty_fd, TCSANOW, &saved_mode) != 0 && errno == EINTR) {
  }
}

void DieBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  std::_Exit(128 + signal);  // only if the signal's default is to go on
}

}  // namespace quillmere::signals
