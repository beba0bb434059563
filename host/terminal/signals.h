// Signals: what a signal handler may touch, and how the terminal is handed back from one.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "host/terminal/system.h"

namespace quillmere::signals {

// Installs the handlers and opens the self-pipe. Keeps the terminal's mode
// as found (`saved`, set again on `tty_fd`), the descriptor `out_fd` that
// hand-back bytes are written to without blocking, and the system to do
// both through. What each signal does:
//   SIGINT, SIGQUIT   the break: silences the console tone at once, sets a flag
//   SIGWINCH          the terminal changed size        SIGCONT  back from a stop
//   SIGTSTP, and SIGTTOU or SIGTTIN (the terminal asked for from the background)
//                     hands the terminal back, stops; on going on, as SIGCONT.
//                     Not while an ending signal is due: the program ends instead
//   SIGHUP, SIGTERM and every other signal that would end the process from
//   outside (SIGUSR1, SIGALRM, SIGPIPE, the real-time signals, ...)
//                     noted for the host, which ends the program at its next
//                     step; a second one before that hands back and dies at once
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS (faults, and
//   std::terminate through SIGABRT)
//                     hand the terminal back and die by the signal at once
// An ending or stopping signal ignored at start stays ignored.
void Install(System& system, int tty_fd, int out_fd, const termios& saved);
// Puts back the handlers found at Install and closes the pipe. Never throws.
void Uninstall() noexcept;

// The mode the terminal had at Install.
const termios& SavedMode();
// Sets it again, retrying on interruption (async-signal-safe; never throws).
void RestoreSavedMode() noexcept;

// The console tone's descriptor while it may sound, or -1: a break and
// every hand-back silence it.
void SetToneDevice(int fd);

// The bytes that give the terminal's screen back (colours, scrolling,
// wrapping, the cursor where the shell should go on), kept ready for a
// handler: one form for a stop, one for an end by a signal. Copied; the
// last ones given count.
void PrepareHandBack(std::string_view stop, std::string_view end);
// Hands the terminal back now, as a handler does: silences the tone, writes
// the prepared bytes for `why` as far as the terminal takes them without
// waiting, and sets the saved mode. Only once until Retaken.
// Async-signal-safe.
enum class Why { kStop, kEnd };
void HandBack(Why why) noexcept;

// The length of the escape sequence (ESC [ ... final, or ESC and one byte)
// or the run of other bytes that `bytes` starts with: a write cut short
// between two of them leaves no sequence open. Async-signal-safe.
std::size_t SequenceLength(std::string_view bytes);
// The host has the terminal (at start, and after a stop).
void Retaken();
// Not the host's: not yet taken, or handed back and not taken again.
bool HandedBack();

// While one lives, SIGTSTP waits, so that a stop never finds the terminal
// half taken.
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Each tests and clears its flag in one step.
bool TakeBreak();
bool TakeResize();
bool TakeContinue();
int TakeEnd();      // the ending signal that came, else 0
bool EndPending();  // one came and has not been taken

// The pipe's read end, for poll(); Drain empties it once it has woken a wait.
int WakeFd();
void DrainWake();

// Dies by `signal` as if it had never been caught: the default disposition,
// unblocked, raised. Async-signal-safe.
[[noreturn]] void DieBySignal(int signal);

}  // namespace quillmere::signals
