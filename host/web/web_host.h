// WebHost: the console in a web page, through the page's script.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/host.h"

namespace quillmere {

// The display is the page's screen element, the keyboard its key events,
// the tone generator a Web Audio oscillator, the clock performance.now().
// Waits hand control back to the browser (the program is suspended and
// resumed around them), so a key handler can run while the program waits:
// AddKeys and PressBreak are called from there.
class WebHost : public Host {
 public:
  // 80 columns when the page is at least 640 CSS pixels wide, 40 below that.
  WebHost();

  void AddKeys(const std::vector<KeyResult>& keys);
  void PressBreak();

  // Host.
  int Width() const override { return width_; }
  void PutCell(ScreenPosition at, Cell cell) override;
  void ScrollTextWindow(Attribute blank) override;
  void ClearAll(Attribute blank) override;
  void SetBorder(int colour) override { border_ = colour; }
  void ShowCursorMark(bool visible) override { cursor_mark_visible_ = visible; }
  void PlaceCursorMark(ScreenPosition at) override { cursor_mark_ = at; }
  void Flush() override;
  std::optional<KeyResult> TakeKey() override;
  bool TakeBreak() override;
  void StartTone(ToneSound tone) override;
  void StopTone() override;
  std::chrono::nanoseconds Now() const override;
  void WaitUntil(std::chrono::nanoseconds deadline) override;

 private:
  int width_;
  // Each cell as the page takes it: the glyph's code, and the attribute above it.
  std::vector<std::uint16_t> cells_;
  int border_ = 0;
  bool cursor_mark_visible_ = true;
  ScreenPosition cursor_mark_;
  std::deque<KeyResult> keys_;
  bool break_ = false;
  std::chrono::nanoseconds tone_ends_{0};  // 0 when no tone sounds
};

// Suspends the program until a key, a break or a tap reaches the page, or,
// for a deadline, until `milliseconds` have passed; milliseconds < 0 waits
// for ever. Other work of the page goes on meanwhile.
void WaitForPage(double milliseconds);

}  // namespace quillmere
