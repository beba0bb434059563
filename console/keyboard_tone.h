// Keyboard and tone: the key poll, the break key and the tone generator.
#pragma once

#include <chrono>

#include "console/single/single.h"
#include "console/string_store.h"
#include "console/text_screen.h"
#include "host/host.h"

namespace quillmere {

class Keyboard {
 public:
  Keyboard(Host& host, TextScreen& screen, StringStore& store);

  // Never waits: a pending break first (as the one-byte result 3), then the
  // oldest waiting key; "" when neither.
  StoredString KeyPoll();

  // Sounds `frequency` Hz for `duration` ticks of 65,536 / 1,193,180 s and
  // returns at once; waits only for a tone still sounding. A break that meets
  // a tone request ends the program through EndOnBreak.
  void Tone(int frequency, Single duration, SourcePlace where = SourcePlace::Current());

  // For the busy poll loops: sleeps until a key or a break arrives, so an
  // empty poll costs no processor time. The poll itself never waits.
  void AwaitInput();

 private:
  Host& host_;
  TextScreen& screen_;
  StringStore& store_;
  std::chrono::nanoseconds tone_ends_{0};  // when the sounding tone runs out
};

}  // namespace quillmere
