// A small program on the terminal host alone, for the real-terminal tests and the benchmarks.
//
//   terminal_host_driver grid LOG   draws a known grid, scrolls once, then logs keys
//   terminal_host_driver keys LOG   a blank screen with "READY", then logs keys
//   terminal_host_driver echo       echoes each key's first byte at (12, 30) onward
//   terminal_host_driver idle       waits for ever, as at a prompt
//
// The key log has one line per event: "key" and the result's bytes in hex,
// "break", "tone", or "end" and how the program ended. The key q ends the
// program normally, t sounds a tone, and s shows the cursor mark.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "host/terminal/terminal_host.h"
#include "tests/helpers.h"

namespace quillmere {
namespace {

class Log {
 public:
  explicit Log(const char* path)
      : fd_(path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1) {}
  ~Log() {
    if (fd_ >= 0) close(fd_);
  }
  void Line(std::string line) {
    line += '\n';
    if (fd_ >= 0) [[maybe_unused]]
      ssize_t n = write(fd_, line.data(), line.size());
  }

 private:
  int fd_;
};

void Text(Host& host, ScreenPosition at, std::string_view text, Attribute attribute) {
  for (char c : text) {
    host.PutCell(at, {static_cast<unsigned char>(c), attribute});
    ++at.column;
  }
}

// Each row r says "line r"; row 2 has the sixteen foregrounds, row 3 bright
// white on magenta, row 4 blinking yellow, row 10 a letter in the last
// column, row 25 one in the very last cell. Then rows 1-24 scroll up once
// with a blue blank line, and "after" is written into it.
void DrawGrid(Host& host) {
  const int w = host.Width();
  for (int row = 1; row <= kRows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "line %02d", row);
    Text(host, {row, 1}, label, Attribute{0x07});
  }
  for (int colour = 0; colour < 16; ++colour) {
    host.PutCell({2, 20 + colour}, {static_cast<unsigned char>("0123456789ABCDEF"[colour]),
                                    Attribute{static_cast<std::uint8_t>(colour)}});
  }
  Text(host, {3, 20}, "BRIGHT ON MAGENTA", Attribute{0x5F});
  Text(host, {4, 20}, "BLINKING", Attribute{0x8E});
  host.PutCell({10, w}, {'E', Attribute{0x07}});
  host.PutCell({25, w}, {'Z', Attribute{0x07}});
  host.ScrollTextWindow(Attribute{0x1F});
  Text(host, {24, 1}, "after", Attribute{0x1F});
  host.Flush();
}

void LogKeys(Host& host, Log& log) {
  host.PlaceCursorMark({3, 1});
  for (;;) {
    host.WaitUntil(Host::kNever);
    if (host.TakeBreak()) log.Line("break");
    while (std::optional<KeyResult> key = host.TakeKey()) {
      log.Line("key " + test::Hex(*key));
      if (*key == "q") return;
      if (*key == "t") {
        host.StartTone({400, 1193180 / 400, std::chrono::milliseconds(55)});
        host.Flush();
        log.Line("tone");
      }
      if (*key == "s") {
        host.ShowCursorMark(true);
        host.Flush();
      }
    }
  }
}

void Echo(Host& host) {
  int column = 30;
  for (;;) {
    host.WaitUntil(Host::kNever);
    host.TakeBreak();
    while (std::optional<KeyResult> key = host.TakeKey()) {
      if (*key == "q") return;
      host.PutCell({12, column}, {static_cast<unsigned char>(key->back()), Attribute{0x0F}});
      host.Flush();
      column = column < host.Width() ? column + 1 : 30;
    }
  }
}

int Run(std::string_view scene, const char* log_path) {
  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;
  Log log(log_path);
  try {
    host->ShowCursorMark(false);
    host->ClearAll(Attribute{0x07});
    host->Flush();
    if (scene == "grid") {
      DrawGrid(*host);
      LogKeys(*host, log);
    } else if (scene == "keys") {
      Text(*host, {1, 1}, "READY", Attribute{0x07});
      host->Flush();
      LogKeys(*host, log);
    } else if (scene == "echo") {
      Echo(*host);
    } else {
      for (;;) host->WaitUntil(Host::kNever);
    }
    log.Line("end normal");
  } catch (const HostEnd& end) {
    log.Line(end.kind == HostEnd::kSignal ? "end signal " + std::to_string(end.signal)
                                          : "end hangup");
  }
  host->Close();
  return 0;
}

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
  return quillmere::Run(argc > 1 ? argv[1] : "idle", argc > 2 ? argv[2] : nullptr);
}
