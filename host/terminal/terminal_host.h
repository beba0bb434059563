// TerminalHost: the console on a real terminal, through POSIX calls and escape sequences.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/key_queue.h"
#include "host/keys/key_decoder.h"
#include "host/terminal/console_tone.h"
#include "host/terminal/escape_writer.h"
#include "host/terminal/terminal_caps.h"

struct termios;  // <termios.h> stays inside the back end

namespace quillmere {

class System;

// Takes over the terminal on standard input and output for its lifetime: raw
// mode, the break key (byte 0x1c, Ctrl+\, and SIGINT or SIGQUIT sent to the
// process), the size-change signal, stops and every ending signal (see
// signals.h). Its destructor hands everything back as it was found; so does
// Restore, which may be called earlier and any number of times. Output goes
// through a non-blocking descriptor of its own, so no wait for the terminal
// holds up a signal, and the flags of standard input and output never change.
//
// An ending signal from outside (SIGTERM, SIGHUP, ...) makes the next
// WaitUntil, TakeKey, TakeBreak or Flush throw HostEnd{kSignal, .signal = n};
// the end of input (the terminal hung up) throws HostEnd{kHangup}.
class TerminalHost : public Host {
 public:
  // The host for the terminal on standard input and output; when either is
  // not a terminal, or TERM names one that cannot address its cursor, one
  // line on standard error and null (exit status 1).
  static std::unique_ptr<TerminalHost> Open();
  // Through `system`, drawing for a terminal that can do `caps` (looked up
  // in terminfo by the first form); none: one that cannot address its
  // cursor, which is refused.
  static std::unique_ptr<TerminalHost> Open(System& system,
                                            std::optional<TerminalCaps> caps = TerminalCaps{});
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Hands the terminal back now: its mode, the visible cursor at the cursor
  // mark, default colours, the handlers found at start. Never throws.
  void Restore() noexcept;
  // Restores; then, if a signal ended the program, ends the process by that
  // signal, so that the parent sees how it ended.
  void Close() noexcept;

  // Host.
  int Width() const override { return writer_.Width(); }
  void PutCell(ScreenPosition at, Cell cell) override { writer_.PutCell(at, cell); }
  void ScrollTextWindow(Attribute blank) override { writer_.ScrollTextWindow(blank); }
  void ClearAll(Attribute blank) override { writer_.ClearAll(blank); }
  void SetBorder(int) override {}  // the terminal has no border
  void ShowCursorMark(bool visible) override { writer_.ShowCursorMark(visible); }
  void PlaceCursorMark(ScreenPosition at) override;
  void Flush() override;
  std::optional<KeyResult> TakeKey() override;
  bool TakeBreak() override;
  void StartTone(ToneSound tone) override;
  void StopTone() override;
  std::chrono::nanoseconds Now() const override;
  void WaitUntil(std::chrono::nanoseconds deadline) override;

 private:
  TerminalHost(System& system, const termios& saved, TerminalCaps caps, int out_fd,
               bool own_out_fd);

  bool EnterRawMode();    // false when an ending signal came first
  void TakeOver();        // raw mode, the screen drawn anew at the terminal's size
  void ServiceSignals();  // break, resize, continue; an end is only noted
  void ThrowIfEnded();
  void ReadInput();  // whatever bytes are there, without waiting
  // The size asked for again, and the screen drawn anew if it changed:
  // how a terminal that is not the controlling one is seen to change size.
  void AskSize();
  void Accept(const unsigned char* bytes, std::size_t count);
  void NoticeBreak();
  void WriteOut();  // everything pending
  // All of `bytes`, waiting for the terminal to take them, but never past
  // an ending signal. False when the terminal is gone or an end came.
  bool WriteAll(const std::string& bytes, bool wait);
  void PrepareHandBack();

  System& system_;
  int in_fd_;
  int out_fd_;
  bool own_out_fd_;
  EscapeWriter writer_;
  KeyDecoder decoder_;
  KeyQueue keys_;
  bool hangup_ = false;
  int end_signal_ = 0;  // noted, not yet thrown
  int ended_by_ = 0;    // thrown: the process ends by it once the terminal is back
  bool restored_ = false;
  ScreenPosition cursor_mark_;
  int rows_ = 0, columns_ = 0;  // the size the screen was last drawn for
  bool told_of_resizes_;        // SIGWINCH comes: the terminal is the controlling one
  ConsoleTone console_tone_;
};

}  // namespace quillmere
