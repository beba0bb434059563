// TerminalHost: the console on a real terminal, through POSIX calls and escape sequences.
#pragma once

#include <termios.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "host/host.h"
#include "host/terminal/console_tone.h"
#include "host/terminal/escape_writer.h"
#include "host/terminal/key_decoder.h"

namespace quillmere {

// Takes over the terminal on standard input and output for its lifetime: raw
// mode, the break key (the quit key, byte 0x1c, and SIGINT or SIGQUIT sent to
// the process), the size-change signal and the ends by SIGTERM or SIGHUP.
// Its destructor hands everything back exactly as it was found; so does
// Restore, which may be called earlier and any number of times.
//
// SIGTERM and SIGHUP make the next WaitUntil, TakeKey, TakeBreak or Flush
// throw HostEnd{kSignal, .signal = n}; the end of input (the terminal hung
// up) throws HostEnd{kHangup}. After restoring, main dies by the signal
// (signals::DieBySignal) so that the parent sees how the program ended.
class TerminalHost : public Host {
 public:
  // The host for the terminal on standard input and output; when either is
  // not a terminal, one line on standard error and null (exit status 1).
  static std::unique_ptr<TerminalHost> Open();
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Hands the terminal back now: its mode, the visible cursor at the cursor
  // mark, default colours, the handlers found at start. Never throws.
  void Restore() noexcept;

  // Host.
  int Width() const override { return writer_.Width(); }
  void PutCell(ScreenPosition at, Cell cell) override { writer_.PutCell(at, cell); }
  void ScrollTextWindow(Attribute blank) override { writer_.ScrollTextWindow(blank); }
  void ClearAll(Attribute blank) override { writer_.ClearAll(blank); }
  void SetBorder(int) override {}  // the terminal has no border
  void ShowCursorMark(bool visible) override { writer_.ShowCursorMark(visible); }
  void PlaceCursorMark(ScreenPosition at) override { cursor_mark_ = at; }
  void Flush() override;
  std::optional<KeyResult> TakeKey() override;
  bool TakeBreak() override;
  void StartTone(ToneSound tone) override;
  void StopTone() override;
  std::chrono::nanoseconds Now() const override;
  void WaitUntil(std::chrono::nanoseconds deadline) override;

  // How long the line must stay quiet before a lone Escape, or a sequence
  // cut short, counts as typed: far longer than the gap inside one key's
  // sequence, far shorter than two key presses.
  static constexpr std::chrono::milliseconds kQuietTime{30};

 private:
  TerminalHost(termios saved, int rows, int columns);

  void EnterRawMode();
  void ServiceSignals();  // break, resize, continue; an end is only noted
  void ThrowIfEnded();
  void ReadInput();  // whatever bytes are there, without waiting
  void Accept(unsigned char byte);
  void NoticeBreak();
  void WriteOut();  // everything pending, in one write
  void Redraw(bool resized);

  int in_fd_;
  int out_fd_;
  termios saved_;
  EscapeWriter writer_;
  KeyDecoder decoder_;
  std::deque<KeyResult> keys_;
  std::chrono::nanoseconds last_byte_{0};
  bool quiet_due_ = false;  // bytes arrived since the decoder last heard of a quiet line
  bool break_ = false;
  bool hangup_ = false;
  int end_signal_ = 0;
  bool restored_ = false;
  ScreenPosition cursor_mark_;
  ConsoleTone console_tone_;
};

}  // namespace quillmere
