// ConsoleTone: KDMKTONE and KIOCSOUND on a virtual console.
#include "host/terminal/console_tone.h"

#include <linux/kd.h>

namespace quillmere {
namespace {

// KDMKTONE carries the length in milliseconds in its upper 16 bits.
constexpr long long kMaxSelfStoppingMs = 0xffff;
constexpr int kMaxDivisor = 0xffff;

}  // namespace

ConsoleTone::ConsoleTone(System& system, int tty_fd) : system_(system), fd_(tty_fd) {
  // Only a virtual console has a keyboard type; a pseudo terminal, a pipe
  // or a file refuses. Silencing it then tells whether we may sound it
  // (the kernel allows that on one's own console, or with the capability).
  if (fd_ < 0) return;
  char keyboard_type = 0;
  const auto type_at = reinterpret_cast<unsigned long>(&keyboard_type);
  available_ = Retried([&] { return system_.Ioctl(fd_, KDGKBTYPE, type_at); }) == 0 &&
               Retried([&] { return system_.Ioctl(fd_, KIOCSOUND, 0); }) == 0;
}

void ConsoleTone::Start(int divisor, std::chrono::nanoseconds length) {
  if (!available_) return;
  if (divisor <= 0 || divisor > kMaxDivisor || length <= std::chrono::nanoseconds::zero()) {
    Stop();
    return;
  }
  const long long ms = std::chrono::ceil<std::chrono::milliseconds>(length).count();
  if (ms <= kMaxSelfStoppingMs) {
    Sound(KDMKTONE, (static_cast<unsigned long>(ms) << 16) | static_cast<unsigned long>(divisor));
  } else {
    Sound(KIOCSOUND, static_cast<unsigned long>(divisor));
  }
}

void ConsoleTone::Stop() {
  if (available_) Sound(KIOCSOUND, 0);
}

bool ConsoleTone::Sound(unsigned long request, unsigned long argument) {
  if (Retried([&] { return system_.Ioctl(fd_, request, argument); }) == 0) return true;
  available_ = false;
  return false;
}

}  // namespace quillmere
