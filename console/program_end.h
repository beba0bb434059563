// ProgramEnd: how the program ended, thrown by every end and caught once by main.
#pragma once

#include "host/host.h"

namespace quillmere {

struct ProgramEnd {
  enum Kind {
    kNormal,  // EndProgram
    kFatal,   // FatalError; error_code holds the code
    kBreak,   // EndOnBreak
    kHangup,  // the terminal went away or its input ended
    kSignal,  // a signal from outside; the process dies by `signal` once the terminal is back
  };
  Kind kind = kNormal;
  int error_code = 0;
  int signal = 0;
  bool operator==(const ProgramEnd&) const = default;
};

// The end the host reported, in the program's terms.
constexpr ProgramEnd EndOf(HostEnd end) {
  return end.kind == HostEnd::kSignal
             ? ProgramEnd{.kind = ProgramEnd::kSignal, .signal = end.signal}
             : ProgramEnd{.kind = ProgramEnd::kHangup};
}

}  // namespace quillmere
