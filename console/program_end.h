// ProgramEnd: how the program ended, thrown by every end and caught once by main.
#pragma once

namespace quillmere {

struct ProgramEnd {
  enum Kind {
    kNormal,  // EndProgram
    kFatal,   // FatalError; error_code holds the code
    kBreak,   // EndOnBreak
    kHangup,  // the terminal went away or its input ended
    kSignal,  // SIGTERM or SIGHUP; main re-raises `signal` once the terminal is back
  };
  Kind kind = kNormal;
  int error_code = 0;
  int exit_status = 0;
  int signal = 0;
  bool operator==(const ProgramEnd&) const = default;
};

}  // namespace quillmere
