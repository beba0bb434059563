// TerminalHost: raw mode, one write per flush, a self-pipe and ppoll() for waiting.
#include "host/terminal/terminal_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "host/terminal/signals.h"
#include "host/terminal/system.h"

namespace quillmere {
namespace {

struct TerminalSize {
  int rows = kRows;
  int columns = 80;
};

// A terminal that will not tell its size, or says 0 x 0, is taken to be 80 x 25.
TerminalSize SizeOf(System& system, int fd) {
  winsize size{};
  const int result = Retried([&] { return system.GetWindowSize(fd, &size); });
  if (result != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

// How often a terminal that sends no SIGWINCH is asked its size while the
// program waits: soon enough to seem at once, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kSizeTick(250);

// 80 columns from 80 up, 40 below (a too-narrow terminal then asks for the smaller size).
int WidthFor(int columns) { return columns >= 80 ? 80 : 40; }

bool GetMode(System& system, int fd, termios* mode) {
  return Retried([&] { return system.GetMode(fd, mode); }) == 0;
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open() {
  return Open(RealSystem(), LookUpTerminal(STDOUT_FILENO));
}

std::unique_ptr<TerminalHost> TerminalHost::Open(System& system, std::optional<TerminalCaps> caps) {
  termios saved, output;
  if (!GetMode(system, STDIN_FILENO, &saved) || !GetMode(system, STDOUT_FILENO, &output)) {
    std::fputs("quillmere: needs a terminal: run it with standard input and output on a terminal\n",
               stderr);
    return nullptr;
  }
  if (!caps) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "quillmere: TERM=%s names a terminal that cannot move its cursor\n",
                 term ? term : "");
    return nullptr;
  }
  const int own = system.OpenNonBlocking(STDOUT_FILENO);
  return std::unique_ptr<TerminalHost>(
      new TerminalHost(system, saved, *caps, own >= 0 ? own : STDOUT_FILENO, own >= 0));
}

TerminalHost::TerminalHost(System& system, const termios& saved, TerminalCaps caps, int out_fd,
                           bool own_out_fd)
    : system_(system),
      in_fd_(STDIN_FILENO),
      out_fd_(out_fd),
      own_out_fd_(own_out_fd),
      writer_(WidthFor(SizeOf(system, STDOUT_FILENO).columns), caps),
      told_of_resizes_(system.IsControllingTerminal(STDIN_FILENO)),
      console_tone_(system, STDOUT_FILENO) {
  // Hand-backs from a handler go out on our own descriptor too, never waiting.
  signals::Install(system_, in_fd_, out_fd_, saved);
  if (console_tone_.Available()) signals::SetToneDevice(STDOUT_FILENO);
  TakeOver();
}

TerminalHost::~TerminalHost() { Restore(); }

void TerminalHost::Restore() noexcept {
  if (restored_) return;
  restored_ = true;
  signals::SetToneDevice(-1);
  if (console_tone_.Available()) console_tone_.Stop();
  // Never taken (an end came while it waited for the foreground), or given
  // back at a stop and not taken again: the terminal is someone else's.
  if (!signals::HandedBack()) {
    const bool by_signal = ended_by_ != 0 || signals::EndPending();
    writer_.Finish(cursor_mark_,
                   by_signal ? EscapeWriter::Why::kSignalEnd : EscapeWriter::Why::kEnd);
    // Ending by a signal, the terminal gets what it takes at once and no more.
    WriteAll(writer_.Draw(), ended_by_ == 0 && !signals::EndPending());
    writer_.ClearPending();
    signals::RestoreSavedMode();
  }
  // An ending signal that cut the last write short ends the process by it.
  if (ended_by_ == 0) ended_by_ = signals::TakeEnd();
  signals::Uninstall();
  if (own_out_fd_) system_.Close(out_fd_);
}

void TerminalHost::Close() noexcept {
  Restore();
  if (ended_by_ != 0) signals::DieBySignal(ended_by_);
}

bool TerminalHost::EnterRawMode() {
  termios raw = signals::SavedMode();
  // Input: no CR/NL translation (Enter is told apart by the decoder), no
  // XON/XOFF flow control (Ctrl+S and Ctrl+Q are keys), no parity marks, no
  // stripping of the eighth bit (UTF-8), no interrupt on a serial break.
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output: the program's bytes go out exactly as written.
  raw.c_oflag &= ~OPOST;
  // No echo, no line editing, no signal keys (Ctrl+C and Ctrl+Z are keys;
  // Ctrl+\ is recognised here by its byte), no Ctrl+V literal-next.
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // read() is only called once poll() has said a byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW rather than TCSAFLUSH: keys typed ahead are kept. Started in
  // the background, the process stops here (SIGTTOU) until it is brought
  // to the foreground, before it has drawn anything; an ending signal that
  // comes meanwhile interrupts the wait.
  for (;;) {
    if (system_.SetMode(in_fd_, &raw) == 0 || errno != EINTR) return true;
    if (signals::EndPending()) return false;
  }
}

void TerminalHost::TakeOver() {
  {
    const signals::StopsHeld held;
    if (!EnterRawMode()) return;  // ending before the terminal was ours: it stays as it is
    // A stop that comes from here on hands the terminal back again.
    signals::Retaken();
  }
  // Whoever ran while the program was stopped may have changed the size,
  // the modes and the screen: everything is drawn anew.
  const TerminalSize size = SizeOf(system_, STDOUT_FILENO);
  writer_.Start(size.rows, size.columns);
  rows_ = size.rows, columns_ = size.columns;
  PrepareHandBack();
  WriteOut();
}

void TerminalHost::AskSize() {
  const TerminalSize size = SizeOf(system_, STDOUT_FILENO);
  if (size.rows == rows_ && size.columns == columns_) return;
  rows_ = size.rows, columns_ = size.columns;
  writer_.Resize(size.rows, size.columns);
  PrepareHandBack();
  WriteOut();
}

void TerminalHost::PlaceCursorMark(ScreenPosition at) {
  if (at == cursor_mark_) return;
  cursor_mark_ = at;
  PrepareHandBack();
}

void TerminalHost::PrepareHandBack() {
  // What Restore would write now, ready for a handler that cannot build it.
  signals::PrepareHandBack(writer_.HandBack(cursor_mark_, EscapeWriter::Why::kStop),
                           writer_.HandBack(cursor_mark_, EscapeWriter::Why::kSignalEnd));
}

void TerminalHost::Flush() {
  ServiceSignals();
  WriteOut();
  ThrowIfEnded();
}

std::optional<KeyResult> TerminalHost::TakeKey() {
  ServiceSignals();
  ReadInput();
  ThrowIfEnded();
  // Keys typed while the size notice shows wait for the screen to be back.
  if (!writer_.Fits()) return std::nullopt;
  return keys_.TakeKey();
}

bool TerminalHost::TakeBreak() {
  ServiceSignals();
  ReadInput();
  ThrowIfEnded();
  // A break silenced the tone at once; its flag waits with the keys.
  if (!writer_.Fits()) return false;
  return keys_.TakeBreak();
}

void TerminalHost::StartTone(ToneSound tone) {
  if (console_tone_.Available()) {
    console_tone_.Start(tone.divisor, tone.length);
  } else {
    // A tone starts when it is asked for, not with the next screen change.
    writer_.Bell();
    WriteOut();
  }
}

void TerminalHost::StopTone() {
  if (console_tone_.Available()) console_tone_.Stop();
}

std::chrono::nanoseconds TerminalHost::Now() const { return system_.Now(); }

void TerminalHost::WaitUntil(std::chrono::nanoseconds deadline) {
  for (;;) {
    ServiceSignals();
    ReadInput();
    ThrowIfEnded();
    const bool waiting = keys_.BreakPressed() || (deadline == kNever && keys_.HasKey());
    if (waiting && writer_.Fits()) return;
    const std::chrono::nanoseconds now = Now();
    if (deadline <= now) return;
    // The decoder's quiet time wakes the wait only while it holds something.
    std::chrono::nanoseconds until = deadline;
    if (const std::optional<std::chrono::nanoseconds> quiet = decoder_.Deadline()) {
      until = std::min(until, *quiet);
    }
    // Told of no size change, the wait wakes now and then to ask.
    if (!told_of_resizes_) {
      AskSize();
      until = std::min(until, now + kSizeTick);
    }
    const std::chrono::nanoseconds wait = std::max(until - now, std::chrono::nanoseconds::zero());
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    const int n =
        system_.Poll(fds, signals::WakeFd() >= 0 ? 2 : 1, until == kNever ? nullptr : &timeout);
    if (n > 0 && (fds[1].revents & POLLIN)) signals::DrainWake();
  }
}

void TerminalHost::ServiceSignals() {
  if (signals::TakeBreak()) NoticeBreak();
  // Going on with an end due, the program ends without taking the terminal
  // again (and without stopping again to wait for the foreground).
  if (signals::TakeContinue() && !signals::EndPending()) TakeOver();
  if (signals::TakeResize()) {
    const TerminalSize size = SizeOf(system_, STDOUT_FILENO);
    rows_ = size.rows, columns_ = size.columns;
    writer_.Resize(size.rows, size.columns);
    PrepareHandBack();
    WriteOut();
  }
  if (const int signal = signals::TakeEnd()) end_signal_ = signal;
}

void TerminalHost::ThrowIfEnded() {
  // Also an end that cut a write short since the signals were last seen to.
  if (const int signal = signals::TakeEnd()) end_signal_ = signal;
  if (end_signal_ != 0) {
    ended_by_ = end_signal_;
    end_signal_ = 0;
    hangup_ = false;
    throw HostEnd{.kind = HostEnd::kSignal, .signal = ended_by_};
  }
  if (hangup_) {
    hangup_ = false;
    throw HostEnd{.kind = HostEnd::kHangup};
  }
}

void TerminalHost::ReadInput() {
  for (;;) {
    pollfd in{in_fd_, POLLIN, 0};
    const timespec now{};
    const int ready = system_.Poll(&in, 1, &now);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(in.revents & POLLIN)) {
      hangup_ = (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      break;
    }
    unsigned char buffer[256];
    const ssize_t n = system_.Read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // end of input, or EIO once the terminal has hung up
      hangup_ = true;
      break;
    }
    Accept(buffer, static_cast<std::size_t>(n));
    // A key is a moment the user looks at the screen: its size is asked.
    if (!told_of_resizes_) AskSize();
  }
  std::vector<KeyResult> keys;
  decoder_.Advance(Now(), keys);
  for (KeyResult& key : keys) keys_.Add(std::move(key));
}

void TerminalHost::Accept(const unsigned char* bytes, std::size_t count) {
  const std::chrono::nanoseconds arrived = Now();
  std::vector<KeyResult> keys;
  for (std::size_t i = 0; i < count; ++i) {
    // Ctrl+\ is the break key; with ISIG off it arrives as a byte.
    if (bytes[i] == 0x1c) {
      NoticeBreak();
      continue;
    }
    decoder_.Feed(bytes[i], arrived, keys);
  }
  for (KeyResult& key : keys) keys_.Add(std::move(key));
}

void TerminalHost::NoticeBreak() {
  keys_.PressBreak();
  StopTone();
}

void TerminalHost::WriteOut() {
  // Not ours: restored, or handed back and not taken again.
  if (restored_ || signals::HandedBack()) return;
  const std::string& bytes = writer_.Draw();
  if (bytes.empty()) return;
  if (!WriteAll(bytes, true) && !signals::EndPending()) hangup_ = true;
  writer_.ClearPending();
}

bool TerminalHost::WriteAll(const std::string& bytes, bool wait) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Not waiting, it offers one sequence at a time, so that a terminal that
    // takes no more refuses between two.
    const std::size_t size =
        wait ? bytes.size() - done : signals::SequenceLength(std::string_view(bytes).substr(done));
    const ssize_t n = system_.Write(out_fd_, bytes.data() + done, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (!(n < 0 && errno == EAGAIN) || !wait) return false;
    // The terminal takes nothing for now (flow control, nobody reading):
    // wait until it does, but not past an ending signal.
    for (;;) {
      if (signals::EndPending()) return false;
      pollfd fds[2] = {{out_fd_, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}};
      const int ready = system_.Poll(fds, signals::WakeFd() >= 0 ? 2 : 1, nullptr);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
      if (fds[1].revents & POLLIN) signals::DrainWake();
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      if (fds[0].revents & POLLOUT) break;
    }
  }
  return true;
}

}  // namespace quillmere
