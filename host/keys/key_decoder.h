// KeyDecoder: the bytes a terminal sends, turned into key results.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace quillmere {

// Scan codes of keys without a character that have no classic PC code of
// their own. No PC key produces 255, so it can mark a key we could not tell.
inline constexpr int kUnknownKey = 255;          // unknown sequence, malformed UTF-8, U+0100 up
inline constexpr int kNulKey = 3;                // byte 0 (Ctrl+Space, Ctrl+@): the PC's Ctrl+2
inline constexpr int kAltEscapeKey = 1;          // ESC ESC with nothing after it
inline constexpr std::size_t kMaxSequence = 32;  // bytes held back at most

// Given bytes one at a time with the time each arrived, and told when time
// passes: once the line has been quiet for kQuietTime, a lone Escape or a
// sequence cut off is taken as typed, rather than as the start of a longer one.
//
// Every result is one byte 1..255 or two bytes, 0 and a scan code:
//  - CR and LF each give Enter (13), but an LF straight after a CR in the
//    same burst belongs to it and gives nothing; Quiet ends the burst. DEL
//    and BS both give Backspace (8). Byte 0 gives 0, kNulKey. Other control
//    bytes, Ctrl+C among them, are themselves.
//  - Cursor, editing and function keys in their CSI, SS3, tilde and Linux
//    console forms give PC scan codes (F1-F10 59-68, F11 133, F12 134); the
//    keypad in application mode gives its characters. A modifier, in a
//    parameter or as an extra ESC in front, leaves the key as it is.
//  - ESC and one more key is that key with Alt: letters, digits and the
//    unshifted punctuation give the PC's Alt scan codes, anything else
//    kUnknownKey. ESC ESC alone is Alt+Escape, ESC alone (at Quiet) Escape.
//  - A sequence we do not know, or one cut off by a byte that cannot go on
//    with it, is one kUnknownKey; the cutting byte then starts afresh. A
//    sequence longer than kMaxSequence keeps only its start.
//  - Strings the terminal sends (ESC ] P X _ ^ ... up to BEL or ESC \) and
//    the bracketed-paste markers give nothing; pasted text is just keys.
//  - UTF-8 for U+0080..U+00FF gives that code, higher code points
//    kUnknownKey; each maximal ill-formed piece gives one kUnknownKey.
// Deadline() says when Advance next has something to do; none when nothing
// is pending, so a reader need not wake after an ordinary key.
class KeyDecoder {
 public:
  // How long the line must stay quiet before a lone Escape, or a sequence
  // cut short, counts as typed: far longer than the gap inside one key's
  // sequence, far shorter than two key presses.
  static constexpr std::chrono::milliseconds kQuietTime{30};

  // `byte` arrived at `arrived` (times never go back).
  void Feed(unsigned char byte, std::chrono::nanoseconds arrived, std::vector<KeyResult>& keys);
  // It is `now`: finishes what is pending once the line has been quiet long enough.
  void Advance(std::chrono::nanoseconds now, std::vector<KeyResult>& keys);
  // When the quiet time of what is held runs out: a sequence or character
  // begun, or a CR that an LF may still pair with.
  std::optional<std::chrono::nanoseconds> Deadline() const;

  // The same without time, for callers that know the bursts themselves.
  void Feed(unsigned char byte, std::vector<KeyResult>& keys);
  // Nothing more arrived within a short moment: finish what is pending.
  void Quiet(std::vector<KeyResult>& keys);
  // Bytes are held back waiting for the rest of a sequence or character.
  bool Pending() const { return !pending_.empty(); }
  // How many bytes are held back: never more than kMaxSequence.
  std::size_t PendingBytes() const { return pending_.size(); }

 private:
  enum class State {
    kGround,
    kEscape,           // ESC
    kMetaEscape,       // ESC ESC: Alt+Escape, or Alt in front of a sequence
    kCsi,              // [ESC] ESC [ and parameters
    kConsoleFunction,  // ESC [ [: the Linux console's F1-F5
    kSs3,              // [ESC] ESC O and parameters
    kString,           // ESC ] P X _ ^ and the string's body
    kStringEscape,     // an ESC inside a string: ST, or the string cut off
    kUtf8,             // [ESC] and the first bytes of a UTF-8 character
  };

  void FeedGround(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedEscape(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedMetaEscape(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedCsi(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedConsoleFunction(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedSs3(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedString(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedStringEscape(unsigned char byte, std::vector<KeyResult>& keys);
  void FeedUtf8(unsigned char byte, std::vector<KeyResult>& keys);

  void Hold(unsigned char byte, State next);
  // Ends the held sequence with `key` ("" for none) and returns to ground.
  void Finish(KeyResult key, std::vector<KeyResult>& keys);
  // The held sequence cannot go on with `byte`: one unknown key, then `byte` anew.
  void CutOff(unsigned char byte, std::vector<KeyResult>& keys);
  // The parameters and intermediates after "[" or "O", however many ESCs came first.
  std::string_view Parameters() const;

  State state_ = State::kGround;
  std::string pending_;    // the held bytes, at most kMaxSequence
  bool overflow_ = false;  // bytes of the held sequence were dropped
  bool after_cr_ = false;  // the last byte was a CR, so an LF now is part of it
  std::chrono::nanoseconds last_byte_{0};
};

}  // namespace quillmere
