// The real program on the real terminal host, with faults of its own for the
// terminal tests: F10 makes it compute for ever, F11 write through a null
// pointer, F12 throw std::bad_alloc out of the program, so that nothing
// catches it. Never shipped.
#include <sys/prctl.h>

#include <cstdint>
#include <new>

#include "flow/program.h"
#include "host/terminal/terminal_host.h"

namespace quillmere {
namespace {

// Forwards everything to the terminal host, and watches the keys.
class FaultyHost : public Host {
 public:
  explicit FaultyHost(TerminalHost& host) : host_(host) {}

  int Width() const override { return host_.Width(); }
  void PutCell(ScreenPosition at, Cell cell) override { host_.PutCell(at, cell); }
  void ScrollTextWindow(Attribute blank) override { host_.ScrollTextWindow(blank); }
  void ClearAll(Attribute blank) override { host_.ClearAll(blank); }
  void SetBorder(int colour) override { host_.SetBorder(colour); }
  void ShowCursorMark(bool visible) override { host_.ShowCursorMark(visible); }
  void PlaceCursorMark(ScreenPosition at) override { host_.PlaceCursorMark(at); }
  void Flush() override { host_.Flush(); }
  std::optional<KeyResult> TakeKey() override {
    std::optional<KeyResult> key = host_.TakeKey();
    if (key == KeyResult{'\0', static_cast<char>(68)}) ComputeForEver();         // F10
    if (key == KeyResult{'\0', static_cast<char>(133)}) WriteThroughNull();      // F11
    if (key == KeyResult{'\0', static_cast<char>(134)}) throw std::bad_alloc();  // F12
    return key;
  }
  bool TakeBreak() override { return host_.TakeBreak(); }
  void StartTone(ToneSound tone) override { host_.StartTone(tone); }
  void StopTone() override { host_.StopTone(); }
  std::chrono::nanoseconds Now() const override { return host_.Now(); }
  void WaitUntil(std::chrono::nanoseconds deadline) override { host_.WaitUntil(deadline); }

 private:
  // Renamed first, so that a test knows the loop has begun: "running" alone
  // is also true while the key is still being read, when an ending signal
  // would be acted on at the next step.
  static void ComputeForEver() {
    prctl(PR_SET_NAME, "computing");
    static volatile bool forever = true;
    while (forever) {
    }
  }

  // A real fault also in the sanitizer build, whose null check would
  // otherwise end the process before the store is made.
  __attribute__((no_sanitize_undefined)) static void WriteThroughNull() {
    // Read from a volatile, so the compiler cannot see the null and put a
    // trap of its own in place of the store.
    static volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
  }

  TerminalHost& host_;
};

}  // namespace
}  // namespace quillmere

int main() {
  using namespace quillmere;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;
  FaultyHost faulty(*host);
  RunProgram(faulty);
  host->Close();
  return 0;
}
