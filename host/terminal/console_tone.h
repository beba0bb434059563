// ConsoleTone: the virtual console's own tone generator, where there is one.
#pragma once

#include <chrono>

namespace quillmere {

class ConsoleTone {
 public:
  explicit ConsoleTone(int tty_fd);
  ~ConsoleTone();
  ConsoleTone(const ConsoleTone&) = delete;
  ConsoleTone& operator=(const ConsoleTone&) = delete;

  // False on any terminal that is not a virtual console (or lacks the right).
  bool Available() const { return available_; }
  // Sounds the 1,193,180 Hz clock divided by `divisor` for `length`.
  void Start(int divisor, std::chrono::nanoseconds length);
  void Stop();

 private:
  int fd_;
  bool available_ = false;
};

}  // namespace quillmere
