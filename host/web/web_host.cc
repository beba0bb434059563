/*
 * Joins the console's grid, key queue and tone to the page's script. A flush packs the grid into
 * one buffer and shows it. Key handlers fill the queue that an endless wait checks before it
 * suspends the program. Tones and deadlines share one clock.
 */
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>

namespace quillmere {
namespace {

// The page's side, in its script (quillmerePage).
EM_JS(int, PageColumns, (), { return quillmerePage.columns(); });
// The shift turns a byte address into an index of 16-bit elements; the subarray is a view of the
// program's memory, not a copy.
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

// Glyph 0x41 with attribute 0x1f gives 0x1f41.
std::uint16_t Packed(Cell cell) {
  return static_cast<std::uint16_t>(Glyph(cell.character) | cell.attribute.byte << 8);
}

}  // namespace

void WaitForPage(double milliseconds) { PageWait(milliseconds); }

// The base is built first, so the grid's size is known here; Flush writes into packed_ without
// growing it.
WebHost::WebHost() : GridHost(PageColumns()), packed_(Grid().Cells().size()) {}

void WebHost::AddKeys(const std::vector<KeyResult>& keys) {
  for (const KeyResult& key : keys) Keys().Add(key);
}

void WebHost::PressBreak() {
  StopTone();  // a break silences the tone at once
  Keys().PressBreak();
}

void WebHost::Flush() {
  std::transform(Grid().Cells().begin(), Grid().Cells().end(), packed_.begin(), Packed);
  PageShow(packed_.data(), Grid().Width(), Border(), Grid().CursorMarkVisible() ? 1 : 0,
           Grid().CursorMark().row, Grid().CursorMark().column);
}

void WebHost::StartTone(ToneSound tone) {
  // The oscillator's pitch is the one the divided clock makes.
  PageStartTone(1193180.0 / tone.divisor, std::chrono::duration<double>(tone.length).count());
  tone_ends_ = Now() + tone.length;
}

void WebHost::StopTone() {
  // Past its recorded end a tone has run out, and the page is not called.
  if (Now() < tone_ends_) PageStopTone();
  tone_ends_ = {};
}

std::chrono::nanoseconds WebHost::Now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

void WebHost::WaitUntil(std::chrono::nanoseconds deadline) {
  if (Keys().BreakPressed()) return;
  if (deadline == kNever) {
    if (!Keys().HasKey()) WaitForPage(-1);
    return;
  }
  const std::chrono::nanoseconds left = deadline - Now();
  // A deadline already past must not reach the page, where a negative number waits for ever.
  if (left > std::chrono::nanoseconds{0}) {
    WaitForPage(std::chrono::duration<double, std::milli>(left).count());
  }
}

}  // namespace quillmere
