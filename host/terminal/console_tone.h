// ConsoleTone: the Linux virtual console's own tone generator, where there is one.
#pragma once

#include <chrono>

#include "host/terminal/system.h"

namespace quillmere {

// Sounds through the console's speaker by ioctl on the console's descriptor,
// which it borrows and never closes. On anything but a virtual console, or
// without the right to sound it, it is unavailable and every call does
// nothing, so the caller can fall back to another way of making a tone.
class ConsoleTone {
 public:
  ConsoleTone(System& system, int tty_fd);
  ConsoleTone(const ConsoleTone&) = delete;
  ConsoleTone& operator=(const ConsoleTone&) = delete;

  bool Available() const { return available_; }

  // A square wave of 1,193,180 / divisor Hz, replacing any tone sounding,
  // with no gap. Up to 65,535 ms the kernel stops it by itself when `length`
  // has passed (rounded up to whole milliseconds and to its own clock
  // ticks), even while the program is busy; a longer one sounds until Stop.
  // A divisor of 0, or one above 65,535, or a length of zero, is silence.
  // A refusal by the kernel makes the device unavailable from then on.
  void Start(int divisor, std::chrono::nanoseconds length);
  void Stop();  // at once, also a tone that would stop by itself

 private:
  bool Sound(unsigned long request, unsigned long argument);

  System& system_;
  int fd_;
  bool available_ = false;
};

}  // namespace quillmere
