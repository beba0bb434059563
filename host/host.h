// Host: what the console needs from the machine; TerminalHost, HeadlessHost and WebHost.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

inline constexpr int kRows = 25;
inline constexpr int kTextWindowRows = 24;  // rows 1-24 scroll; row 25 never does

// Row 1..25 from the top, column 1..W from the left.
struct ScreenPosition {
  int row = 1;
  int column = 1;
  bool operator==(const ScreenPosition&) const = default;
};

// Bits 0-3 foreground, 4-6 background, 7 blinking text: the text palette's byte.
struct Attribute {
  std::uint8_t byte = 0x07;
  constexpr int Foreground() const { return byte & 0x0F; }
  constexpr int Background() const { return (byte >> 4) & 0x07; }
  constexpr bool Blinking() const { return (byte & 0x80) != 0; }
  bool operator==(const Attribute&) const = default;
};

struct Cell {
  unsigned char character = ' ';
  Attribute attribute;
  bool operator==(const Cell&) const = default;
};

// What a display shows for a cell's character. Codes outside printable ASCII
// are never written by the program; each shows as one character, so that
// the grid keeps its shape and a terminal's cursor stays where it is thought.
constexpr char Glyph(unsigned char character) {
  if (character >= 32 && character <= 126) return static_cast<char>(character);
  return character == 0 || character == 255 ? ' ' : '?';
}

// "" when no key waits, one character code, or 0 followed by a scan code.
using KeyResult = std::string;

// One square-wave tone: the 1,193,180 Hz clock divided by `divisor`, for `length`.
struct ToneSound {
  int frequency = 0;  // as requested, in hertz
  int divisor = 0;    // 1,193,180 / frequency, rounded down
  std::chrono::nanoseconds length{0};
  bool operator==(const ToneSound&) const = default;
};

// The machine ended the run: the terminal hung up or its input ended
// (kHangup), or a signal from outside asked the program to end (kSignal). A host
// throws it from a call that waits, reads or writes; the program above hands
// the display back and ends the same way as on its own ends.
struct HostEnd {
  enum Kind { kHangup, kSignal };
  Kind kind = kHangup;
  int signal = 0;  // kSignal: the signal, which the process dies by once the terminal is back
  bool operator==(const HostEnd&) const = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Display. Every change is kept until Flush, which the console calls at the
  // end of each operation so the user sees it before the program goes on.
  virtual int Width() const = 0;  // 80, or 40 on a narrow display; fixed at start
  virtual void PutCell(ScreenPosition at, Cell cell) = 0;
  virtual void ScrollTextWindow(Attribute blank) = 0;  // rows 1-24 up one; row 25 stays
  virtual void ClearAll(Attribute blank) = 0;
  virtual void SetBorder(int colour) = 0;
  virtual void ShowCursorMark(bool visible) = 0;
  // Where the display's own cursor should rest when it is shown again at the end.
  virtual void PlaceCursorMark(ScreenPosition at) = 0;
  virtual void Flush() = 0;

  // Keyboard and break key.
  virtual std::optional<KeyResult> TakeKey() = 0;  // never waits
  virtual bool TakeBreak() = 0;                    // tests and clears in one step

  // Tone generator: a new tone replaces the sounding one at once, with no gap;
  // a tone falls silent by itself when its length has passed, or at StopTone.
  // A break also silences it, at once.
  virtual void StartTone(ToneSound tone) = 0;
  virtual void StopTone() = 0;

  // A monotonic clock (a virtual one when headless), and a sleep. A sleep to a
  // deadline wakes early for a break (and may wake, harmlessly, when a key
  // arrives); keys already waiting do not cut it short, so waiting out a tone
  // with keys typed ahead costs no processor time. WaitUntil(kNever) sleeps
  // until a key or a break is waiting.
  static constexpr std::chrono::nanoseconds kNever = std::chrono::nanoseconds::max();
  virtual std::chrono::nanoseconds Now() const = 0;
  virtual void WaitUntil(std::chrono::nanoseconds deadline) = 0;
};

}  // namespace quillmere
