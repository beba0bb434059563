// WebHost: the console in a web page, through the page's script.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/grid_host.h"
#include "host/host.h"

namespace quillmere {

// The display is the page's screen element, the keyboard its key events,
// the tone generator a Web Audio oscillator, the clock performance.now().
// Waits hand control back to the browser (the program is suspended and
// resumed around them), so a key handler can run while the program waits:
// AddKeys and PressBreak are called from there.
class WebHost : public GridHost {
 public:
  // 80 columns, or 40 where the page asks for them (its address ends in ?columns=40).
  WebHost();

  void AddKeys(const std::vector<KeyResult>& keys);
  void PressBreak();

  // Host, beside what GridHost does.
  void Flush() override;
  void StartTone(ToneSound tone) override;
  void StopTone() override;
  std::chrono::nanoseconds Now() const override;
  void WaitUntil(std::chrono::nanoseconds deadline) override;

 private:
  // Each cell as the page takes it at a flush: the glyph's code, and the attribute above it.
  std::vector<std::uint16_t> packed_;
  std::chrono::nanoseconds tone_ends_{0};  // 0 when no tone sounds
};

// Suspends the program until a key, a break or a tap reaches the page, or,
// for a deadline, until `milliseconds` have passed; milliseconds < 0 waits
// for ever. Other work of the page goes on meanwhile.
void WaitForPage(double milliseconds);

}  // namespace quillmere
