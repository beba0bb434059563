// ScriptedSystem: the terminal back end's system calls played from a script, for unit tests.
#pragma once

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/terminal/system.h"

namespace quillmere {

// A terminal on standard input and output with a keyboard queue, a window
// size, a mode and a clock that moves only when a wait times out. Each
// queue of scripted results is used up in order; after that every call
// succeeds in full. Descriptors it does not know (the host's self-pipe) are
// polled for real, without waiting.
class ScriptedSystem : public System {
 public:
  static constexpr int kOwnFd = 9;  // what OpenNonBlocking gives

  // Keyboard input, in order: bytes, or a read error, or the end of input.
  struct Input {
    std::string bytes;
    int error = 0;
    bool end = false;
  };
  static Input Bytes(std::string bytes) { return {std::move(bytes), 0, false}; }
  static Input Error(int error) { return {"", error, false}; }
  static Input End() { return {"", 0, true}; }
  std::deque<Input> input;
  // The next writes' results: bytes taken (fewer than asked: a short
  // write), or minus an errno.
  std::deque<long> writes;
  bool output_stuck = false;    // writes fail with EAGAIN and no POLLOUT comes
  std::deque<int> poll_errors;  // errno of the next Poll calls
  std::deque<int> mode_errors;  // errno of the next GetMode or SetMode calls
  std::deque<int> size_errors;  // errno of the next GetWindowSize calls
  winsize window{25, 80, 0, 0};
  bool console = false;          // a virtual console: the tone's ioctl calls succeed
  std::deque<int> ioctl_errors;  // errno of the next tone ioctl calls there
  int own_fd = kOwnFd;           // -1: the terminal cannot be opened again
  bool controlling = true;       // false: not the controlling terminal, no SIGWINCH
  // Called when the host would wait without limit and nothing is ready; it
  // must make something ready (input, a signal), or the test fails.
  std::function<void()> on_wait;
  // Called after each write that took bytes.
  std::function<void()> on_write;

  termios mode{};               // the terminal's mode now
  std::string output;           // every byte written, in order
  std::vector<int> output_fds;  // the descriptor of each write that took bytes
  std::vector<std::pair<unsigned long, unsigned long>> tone_calls;  // KDMKTONE, KIOCSOUND
  // The limit of each Poll that could wait: a time, or none for no limit.
  std::vector<std::optional<std::chrono::nanoseconds>> waits;
  std::chrono::nanoseconds now{std::chrono::seconds(100)};

  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    EXPECT_EQ(fd, STDIN_FILENO);
    if (input.empty()) return Fail(EAGAIN);
    Input& next = input.front();
    if (next.error != 0 || next.end) {
      const int error = next.error;
      input.pop_front();
      return error != 0 ? Fail(error) : 0;
    }
    const std::size_t n = std::min(size, next.bytes.size());
    std::memcpy(buffer, next.bytes.data(), n);
    next.bytes.erase(0, n);
    if (next.bytes.empty()) input.pop_front();
    return static_cast<ssize_t>(n);
  }

  ssize_t Write(int fd, const void* bytes, std::size_t size) override {
    if (output_stuck) return Fail(EAGAIN);
    std::size_t n = size;
    if (!writes.empty()) {
      const long result = writes.front();
      writes.pop_front();
      if (result < 0) return Fail(static_cast<int>(-result));
      n = std::min(size, static_cast<std::size_t>(result));
    }
    output.append(static_cast<const char*>(bytes), n);
    output_fds.push_back(fd);
    if (on_write) on_write();
    return static_cast<ssize_t>(n);
  }

  int Poll(pollfd* fds, nfds_t count, const timespec* timeout) override {
    if (!poll_errors.empty()) {
      const int error = poll_errors.front();
      poll_errors.pop_front();
      return Fail(error);
    }
    const bool may_wait = timeout == nullptr || timeout->tv_sec != 0 || timeout->tv_nsec != 0;
    if (may_wait) {
      waits.push_back(timeout ? std::optional(std::chrono::seconds(timeout->tv_sec) +
                                              std::chrono::nanoseconds(timeout->tv_nsec))
                              : std::nullopt);
    }
    int ready = Ready(fds, count);
    if (ready == 0 && timeout == nullptr) {
      if (on_wait) on_wait();
      ready = Ready(fds, count);
      if (ready == 0) {
        ADD_FAILURE() << "the host would wait for ever";
        throw std::logic_error("waits for ever");
      }
    }
    if (ready == 0 && timeout != nullptr) {
      now += std::chrono::seconds(timeout->tv_sec) + std::chrono::nanoseconds(timeout->tv_nsec);
    }
    return ready;
  }

  int GetMode(int, termios* m) override {
    if (int error = NextError(mode_errors)) return Fail(error);
    *m = mode;
    return 0;
  }
  int SetMode(int fd, const termios* m) override {
    EXPECT_EQ(fd, STDIN_FILENO);
    if (int error = NextError(mode_errors)) return Fail(error);
    mode = *m;
    return 0;
  }
  int GetWindowSize(int, winsize* size) override {
    if (int error = NextError(size_errors)) return Fail(error);
    *size = window;
    return 0;
  }
  int Ioctl(int, unsigned long request, unsigned long argument) override {
    if (!console) return Fail(ENOTTY);
    if (int error = NextError(ioctl_errors)) return Fail(error);
    if (request == KDGKBTYPE) {
      *reinterpret_cast<char*>(argument) = KB_101;
    } else {
      tone_calls.emplace_back(request, argument);
    }
    return 0;
  }
  int OpenNonBlocking(int) override { return own_fd; }
  int Close(int) override { return 0; }
  std::chrono::nanoseconds Now() override { return now; }
  bool IsControllingTerminal(int) override { return controlling; }

 private:
  static int Fail(int error) {
    errno = error;
    return -1;
  }
  static int NextError(std::deque<int>& errors) {
    if (errors.empty()) return 0;
    const int error = errors.front();
    errors.pop_front();
    return error;
  }
  int Ready(pollfd* fds, nfds_t count) const {
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
      pollfd& p = fds[i];
      p.revents = 0;
      if (p.fd == STDIN_FILENO) {
        if (!input.empty()) p.revents = POLLIN;
      } else if (p.fd == STDOUT_FILENO || p.fd == own_fd) {
        if (!output_stuck) p.revents = static_cast<short>(p.events & POLLOUT);
      } else {
        pollfd real{p.fd, p.events, 0};
        if (::poll(&real, 1, 0) > 0) p.revents = real.revents;
      }
      if (p.revents != 0) ++ready;
    }
    return ready;
  }
};

}  // namespace quillmere
