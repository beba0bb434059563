#include "console/keyboard_tone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillmere {
namespace {

constexpr std::int64_t kTimerClock = 1193180;  // Hz, the interval timer's input clock
constexpr int kLongestCount = 65535;           // 1/32 ticks; the count is 16 bits

// Duration in ticks to a count of 1/32 ticks, halves up; fails as the tone does.
int ToneCount(Single duration, SourcePlace where) {
  const double d = duration.ToFloat();
  if (std::fabs(d) >= 65536) Fail(kIllegalFunctionCall, where);
  if (d >= 2048) return kLongestCount;
  // d x 32 is exact (|d| < 2^16), and so is adding one half to it in a double.
  const double count = std::floor(d * 32 + 0.5);
  if (count > kLongestCount) Fail(kOverflow, where);  // only 65,536, from d just below 2,048
  return static_cast<int>(count);
}

// count x 2,048 / 1,193,180 s, to the nearest nanosecond.
std::chrono::nanoseconds ToneLength(int count) {
  const std::int64_t numerator = std::int64_t{count} * 2048 * 1'000'000'000;
  return std::chrono::nanoseconds((numerator + kTimerClock / 2) / kTimerClock);
}

}  // namespace

Keyboard::Keyboard(Host& host, TextScreen& screen, StringStore& store)
    : host_(host), screen_(screen), store_(store) {}

StoredString Keyboard::KeyPoll() {
  if (host_.TakeBreak()) {
    // The break silenced whatever was sounding: nothing is left to wait for.
    tone_ends_ = std::min(tone_ends_, host_.Now());
    return StoredString(store_, "\x03");
  }
  if (std::optional<KeyResult> key = host_.TakeKey()) return StoredString(store_, *key);
  return StoredString(store_);
}

void Keyboard::Tone(int frequency, Single duration, SourcePlace where) {
  // A frequency below 37 Hz is refused, as is a length past the timer.
  if (frequency < 37) Fail(kIllegalFunctionCall, where);
  const int count = ToneCount(duration, where);
  // Nothing to sound: silence. Durations below zero are taken as nothing too.
  if (count <= 0) {
    host_.StopTone();
    tone_ends_ = host_.Now();
    return;
  }
  // Wait for the sounding tone to run out; a break cuts it short.
  while (host_.Now() < tone_ends_) {
    if (host_.TakeBreak()) {
      host_.StopTone();
      screen_.EndOnBreak();
    }
    host_.WaitUntil(tone_ends_);
  }
  // A break that came before the request meets it here.
  if (host_.TakeBreak()) screen_.EndOnBreak();
  // Sound it, and return while it plays.
  const ToneSound sound{frequency, static_cast<int>(kTimerClock / frequency), ToneLength(count)};
  host_.StartTone(sound);
  tone_ends_ = host_.Now() + sound.length;
}

void Keyboard::AwaitInput() { host_.WaitUntil(Host::kNever); }

}  // namespace quillmere
