// System: the real calls, one each.
#include "host/terminal/system.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace quillmere {
namespace {

// Passes terminal operations straight to the C library and the kernel; it has no data members, so
// calls share nothing but the descriptors they are given.
class Real final : public System {
 public:
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return read(fd, buffer, size); }
  ssize_t Write(int fd, const void* bytes, std::size_t size) override {
    return write(fd, bytes, size);
  }
  int Poll(pollfd* fds, nfds_t count, const timespec* timeout) override {
    return ppoll(fds, count, timeout, nullptr);
  }
  int GetMode(int fd, termios* mode) override { return tcgetattr(fd, mode); }
  int SetMode(int fd, const termios* mode) override { return tcsetattr(fd, TCSANOW, mode); }
  int GetWindowSize(int fd, winsize* size) override { return ioctl(fd, TIOCGWINSZ, size); }
  int Ioctl(int fd, unsigned long request, unsigned long argument) override {
    return ioctl(fd, request, argument);
  }
  int OpenNonBlocking(int fd) override {
    char name[256];
    // ttyname_r returns an error number, not -1, so anything but 0 is a failure; a name too long
    // for the buffer also ends here.
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    // O_NOCTTY keeps this open from giving the process a controlling terminal; O_CLOEXEC keeps the
    // descriptor out of programs it executes.
    return open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  int Close(int fd) override { return close(fd); }
  bool IsControllingTerminal(int fd) override { return tcgetsid(fd) != -1; }
  std::chrono::nanoseconds Now() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500 ns become 2,000,000,500 ns.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
};

}  // namespace

System& RealSystem() {
  // Built on the first call; later calls return the same object.
  static Real real;
  return real;
}

}  // namespace quillmere
