#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cassert>
#include <utility>

namespace quillmere {
namespace {

// The page's side, in its script (quillmerePage).
EM_JS(int, PageWidth, (), { return quillmerePage.width(); });
EM_JS(void, PageShow,
      (const std::uint16_t* cells, int width, int border, int cursor_visible, int cursor_row,
       int cursor_column),
      {
        quillmerePage.show(HEAPU16.subarray(cells >> 1, (cells >> 1) + width * 25), width, border,
                           cursor_visible, cursor_row, cursor_column);
      });
EM_JS(void, PageStartTone, (double hertz, double seconds),
      { quillmerePage.startTone(hertz, seconds); });
EM_JS(void, PageStopTone, (), { quillmerePage.stopTone(); });
EM_ASYNC_JS(void, PageWait, (double milliseconds), { await quillmerePage.wait(milliseconds); });

std::uint16_t Packed(Cell cell) {
  return static_cast<std::uint16_t>(Glyph(cell.character) | cell.attribute.byte << 8);
}

}  // namespace

void WaitForPage(double milliseconds) { PageWait(milliseconds); }

WebHost::WebHost()
    : width_(PageWidth() >= 640 ? 80 : 40),
      cells_(static_cast<std::size_t>(width_) * kRows, Packed(Cell{})) {}

void WebHost::AddKeys(const std::vector<KeyResult>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void WebHost::PressBreak() {
  StopTone();  // a break silences the tone at once
  break_ = true;
}

void WebHost::PutCell(ScreenPosition at, Cell cell) {
  assert(at.row >= 1 && at.row <= kRows && at.column >= 1 && at.column <= width_);
  cells_[static_cast<std::size_t>((at.row - 1) * width_ + (at.column - 1))] = Packed(cell);
}

void WebHost::ScrollTextWindow(Attribute blank) {
  const auto row_start = [&](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * width_);
  };
  std::copy(row_start(2), row_start(kTextWindowRows + 1), row_start(1));
  std::fill(row_start(kTextWindowRows), row_start(kTextWindowRows + 1), Packed({' ', blank}));
}

void WebHost::ClearAll(Attribute blank) {
  std::fill(cells_.begin(), cells_.end(), Packed({' ', blank}));
}

void WebHost::Flush() {
  PageShow(cells_.data(), width_, border_, cursor_mark_visible_ ? 1 : 0, cursor_mark_.row,
           cursor_mark_.column);
}

std::optional<KeyResult> WebHost::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  KeyResult key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool WebHost::TakeBreak() { return std::exchange(break_, false); }

void WebHost::StartTone(ToneSound tone) {
  // The oscillator's pitch is the one the divided clock makes.
  PageStartTone(1193180.0 / tone.divisor, std::chrono::duration<double>(tone.length).count());
  tone_ends_ = Now() + tone.length;
}

void WebHost::StopTone() {
  if (Now() < tone_ends_) PageStopTone();
  tone_ends_ = {};
}

std::chrono::nanoseconds WebHost::Now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

void WebHost::WaitUntil(std::chrono::nanoseconds deadline) {
  if (break_) return;
  if (deadline == kNever) {
    if (keys_.empty()) WaitForPage(-1);
    return;
  }
  const std::chrono::nanoseconds left = deadline - Now();
  if (left > std::chrono::nanoseconds{0}) {
    WaitForPage(std::chrono::duration<double, std::milli>(left).count());
  }
}

}  // namespace quillmere
