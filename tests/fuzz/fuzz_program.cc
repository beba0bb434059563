// A whole run on the headless host, driven by any key sequence. It may end
// only by a reading of 0, by the break rules or when the keys run out; never
// by a fatal error. (Asserts inside the program check the field and cursor.)
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "flow/program.h"
#include "host/headless/headless_host.h"

using namespace quillmere;
using namespace std::chrono_literals;

namespace {

// The input, read as a script: 0xFF presses the break key, 0xFE n lets n
// milliseconds pass, 0x00 s is the extended key with scan code s, and any
// other byte is the key with that character.
bool Script(HeadlessHost& host, const std::uint8_t* data, std::size_t size) {
  std::chrono::nanoseconds at{0};
  bool any_break = false;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte == 0xFF) {
      host.PressBreak(at);
      any_break = true;
    } else if (byte == 0xFE && i + 1 < size) {
      at += std::chrono::milliseconds(data[++i]);
    } else if (byte == 0x00 && i + 1 < size) {
      host.TypeKey(KeyResult{'\0', static_cast<char>(data[++i])}, at);
    } else {
      host.TypeKey(KeyResult(1, static_cast<char>(byte)), at);
    }
  }
  return any_break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HeadlessHost host;
  const bool any_break = Script(host, data, size);
  const ProgramEnd end = RunProgram(host);
  switch (end.kind) {
    case ProgramEnd::kHangup: break;
    case ProgramEnd::kNormal:
      // Only the exit after a reading of 0 ends normally: a black screen.
      if (host.At(1, 1).attribute != Attribute{0x0F} || host.CursorMark() != ScreenPosition{2, 1}) {
        std::abort();
      }
      break;
    case ProgramEnd::kBreak:
      if (!any_break) std::abort();
      break;
    default: std::abort();  // a fatal error, or an end no key can cause
  }
  // The program's own ends hand the display back; a hang-up leaves that to the host.
  if (end.kind != ProgramEnd::kHangup && (!host.CursorMarkVisible() || host.ToneSounding())) {
    std::abort();
  }
  return 0;
}
