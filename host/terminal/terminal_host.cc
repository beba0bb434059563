// TerminalHost: raw mode, one write per flush, a self-pipe and poll() for waiting.
#include "host/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "host/terminal/signals.h"

namespace quillmere {
namespace {

struct TerminalSize {
  int rows = kRows;
  int columns = 80;
};

// A terminal that will not tell its size is taken to be 80 x 25.
TerminalSize SizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

// 80 columns from 80 up, 40 below (a too-narrow terminal then asks for the smaller size).
int WidthFor(int columns) { return columns >= 80 ? 80 : 40; }

// Writes all of `bytes`, retrying on interruption and short writes. False
// when the terminal is gone.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open() {
  termios saved;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
    std::fputs("quillmere: needs a terminal: run it with standard input and output on a terminal\n",
               stderr);
    return nullptr;
  }
  const TerminalSize size = SizeOf(STDOUT_FILENO);
  return std::unique_ptr<TerminalHost>(new TerminalHost(saved, size.rows, size.columns));
}

TerminalHost::TerminalHost(termios saved, int rows, int columns)
    : in_fd_(STDIN_FILENO),
      out_fd_(STDOUT_FILENO),
      saved_(saved),
      writer_(WidthFor(columns)),
      console_tone_(STDOUT_FILENO) {
  signals::Install(in_fd_, saved_);
  EnterRawMode();
  writer_.Start(rows, columns);
  WriteOut();
}

TerminalHost::~TerminalHost() { Restore(); }

void TerminalHost::Restore() noexcept {
  if (restored_) return;
  restored_ = true;
  if (console_tone_.Available()) console_tone_.Stop();
  writer_.Finish(cursor_mark_);
  WriteAll(out_fd_, writer_.Pending());
  writer_.ClearPending();
  signals::RestoreSavedMode();
  signals::Uninstall();
}

void TerminalHost::EnterRawMode() {
  termios raw = saved_;
  // Input: no CR/NL translation (Enter is told apart by the decoder), no
  // XON/XOFF flow control (Ctrl+S and Ctrl+Q are keys), no parity marks, no
  // stripping of the eighth bit (UTF-8), no interrupt on a serial break.
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output: the program's bytes go out exactly as written.
  raw.c_oflag &= ~OPOST;
  // No echo, no line editing, no signal keys (Ctrl+C is a key; the quit
  // key's byte is recognised here), no Ctrl+V literal-next.
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // read() is only called once poll() has said a byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW rather than TCSAFLUSH: keys typed ahead are kept.
  while (tcsetattr(in_fd_, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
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
  if (keys_.empty()) return std::nullopt;
  KeyResult key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool TerminalHost::TakeBreak() {
  ServiceSignals();
  ReadInput();
  ThrowIfEnded();
  const bool pending = break_;
  break_ = false;
  return pending;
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

std::chrono::nanoseconds TerminalHost::Now() const {
  return std::chrono::steady_clock::now().time_since_epoch();
}

void TerminalHost::WaitUntil(std::chrono::nanoseconds deadline) {
  for (;;) {
    ServiceSignals();
    ReadInput();
    ThrowIfEnded();
    if (break_ || (deadline == kNever && !keys_.empty())) return;
    const std::chrono::nanoseconds now = Now();
    if (deadline <= now) return;
    std::chrono::nanoseconds wait = deadline == kNever ? kNever : deadline - now;
    if (quiet_due_) wait = std::min(wait, last_byte_ + kQuietTime - now);
    if (wait < std::chrono::nanoseconds::zero()) wait = std::chrono::nanoseconds::zero();
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    const int n =
        ppoll(fds, signals::WakeFd() >= 0 ? 2 : 1, wait == kNever ? nullptr : &timeout, nullptr);
    if (n > 0 && (fds[1].revents & POLLIN)) signals::DrainWake();
  }
}

void TerminalHost::ServiceSignals() {
  if (signals::TakeBreak()) NoticeBreak();
  if (signals::TakeContinue()) {
    // Whoever ran while the program was stopped may have changed the mode and the screen.
    EnterRawMode();
    Redraw(false);
  }
  if (signals::TakeResize()) Redraw(true);
  if (const int signal = signals::TakeEnd()) end_signal_ = signal;
}

void TerminalHost::ThrowIfEnded() {
  if (end_signal_ != 0) {
    const int signal = end_signal_;
    end_signal_ = 0;
    hangup_ = false;
    throw HostEnd{.kind = HostEnd::kSignal, .signal = signal};
  }
  if (hangup_) {
    hangup_ = false;
    throw HostEnd{.kind = HostEnd::kHangup};
  }
}

void TerminalHost::Redraw(bool resized) {
  if (resized) {
    const TerminalSize size = SizeOf(out_fd_);
    writer_.Resize(size.rows, size.columns);
  } else {
    writer_.Redraw();
  }
  WriteOut();
}

void TerminalHost::ReadInput() {
  for (;;) {
    pollfd in{in_fd_, POLLIN, 0};
    const int ready = poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(in.revents & POLLIN)) {
      hangup_ = (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      break;
    }
    unsigned char buffer[256];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // end of input, or EIO once the terminal has hung up
      hangup_ = true;
      break;
    }
    last_byte_ = Now();
    quiet_due_ = true;
    for (ssize_t i = 0; i < n; ++i) Accept(buffer[i]);
  }
  // Once the line has been quiet for a moment, the decoder learns it even
  // with nothing pending: that ends a burst (a CR then an LF typed later is
  // two Enters, not one CR LF pair).
  if (quiet_due_ && Now() - last_byte_ >= kQuietTime) {
    quiet_due_ = false;
    std::vector<KeyResult> keys;
    decoder_.Quiet(keys);
    for (KeyResult& key : keys) keys_.push_back(std::move(key));
  }
}

void TerminalHost::Accept(unsigned char byte) {
  // The quit key (Ctrl+\) is the break key; with ISIG off it arrives as a byte.
  if (byte == 0x1c) {
    NoticeBreak();
    return;
  }
  std::vector<KeyResult> keys;
  decoder_.Feed(byte, keys);
  for (KeyResult& key : keys) keys_.push_back(std::move(key));
}

void TerminalHost::NoticeBreak() {
  break_ = true;
  StopTone();
}

void TerminalHost::WriteOut() {
  if (restored_ || writer_.Pending().empty()) return;  // the terminal is no longer ours
  if (!WriteAll(out_fd_, writer_.Pending())) hangup_ = true;
  writer_.ClearPending();
}

}  // namespace quillmere
