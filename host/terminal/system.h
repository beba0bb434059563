// System: the operating-system calls of the terminal back end, behind one small interface.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

namespace quillmere {

// Each call is the POSIX call it is named after, with its result and errno
// and nothing more: retrying on EINTR, short writes and the like are the
// caller's. The real one only makes system calls, so a signal handler may
// use it; tests put a scripted one in its place.
class System {
 public:
  virtual ~System() = default;

  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* bytes, std::size_t size) = 0;
  // ppoll, with no signal mask; a null timeout waits without limit.
  virtual int Poll(pollfd* fds, nfds_t count, const timespec* timeout) = 0;
  virtual int GetMode(int fd, termios* mode) = 0;        // tcgetattr
  virtual int SetMode(int fd, const termios* mode) = 0;  // tcsetattr, TCSANOW
  virtual int GetWindowSize(int fd, winsize* size) = 0;  // ioctl TIOCGWINSZ
  // The console tone's ioctl requests (KDGKBTYPE, KDMKTONE, KIOCSOUND); a
  // request that fills in a value takes its address as `argument`.
  virtual int Ioctl(int fd, unsigned long request, unsigned long argument) = 0;
  // The terminal on `fd` opened again by its name, write-only and
  // non-blocking, or -1: a descriptor of our own whose writes never block,
  // without touching the file status flags the shell shares with us.
  virtual int OpenNonBlocking(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Whether the terminal on `fd` is the process's controlling terminal
  // (tcgetsid succeeds), which tells it of size changes by SIGWINCH.
  virtual bool IsControllingTerminal(int) { return true; }
  // The monotonic clock.
  virtual std::chrono::nanoseconds Now() = 0;
};

// The real calls.
System& RealSystem();

// Makes `call` again for as long as it fails (-1) because a signal
// interrupted it, and gives its last result. Async-signal-safe.
template <typename Call>
int Retried(Call call) {
  int result;
  while ((result = call()) == -1 && errno == EINTR) {
  }
  return result;
}

}  // namespace quillmere
