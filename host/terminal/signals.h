// Signals: the few flags a signal handler may set, and the self-pipe that wakes the host.
#pragma once

#include <termios.h>

namespace quillmere::signals {

// Installs the handlers and opens the self-pipe; keeps `saved` (the mode the
// terminal had) so that it can be put back however the program ends.
//   SIGINT, SIGQUIT: the break key.    SIGWINCH: the terminal changed size.
//   SIGTERM, SIGHUP: end the program.  SIGCONT: back from a stop; retake the terminal.
// Each handler only sets its flag and writes one byte to the self-pipe.
void Install(int tty_fd, const termios& saved);
// Puts back the handlers found at Install and closes the pipe. Never throws.
void Uninstall() noexcept;

// Each tests and clears its flag in one step.
bool TakeBreak();
bool TakeResize();
bool TakeContinue();
int TakeEnd();  // SIGTERM or SIGHUP when one came, else 0

// The pipe's read end, for poll(); Drain empties it once it has woken a wait.
int WakeFd();
void DrainWake();

// Puts back the terminal mode given to Install (async-signal-safe; never throws).
void RestoreSavedMode() noexcept;

// Dies by `signal` as if it had never been caught: the default disposition,
// unblocked, raised. For an end by SIGTERM or SIGHUP once the terminal is back.
[[noreturn]] void DieBySignal(int signal);

}  // namespace quillmere::signals
