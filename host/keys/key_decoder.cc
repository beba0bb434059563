// KeyDecoder: a small state machine over the bytes a terminal sends.
#include "host/keys/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillmere {
namespace {

constexpr unsigned char kEsc = 0x1b;

KeyResult Ext(int scan) { return {'\0', static_cast<char>(scan)}; }
KeyResult Char(unsigned char code) { return KeyResult(1, static_cast<char>(code)); }
KeyResult Unknown() { return Ext(kUnknownKey); }

// ECMA-48: parameters 0x30-0x3F and intermediates 0x20-0x2F come before
// the one final byte of a control sequence.
bool IsParameterByte(unsigned char b) { return b >= 0x20 && b <= 0x3f; }
bool IsFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7e; }

// The PC's scan codes for a key pressed with Alt.
int AltScanCode(unsigned char byte) {
  switch (byte) {
    case kEsc: return kAltEscapeKey;
    case '\b':
    case 0x7f: return 14;  // Backspace
    case '\t': return 165;
    case '\r':
    case '\n': return 28;  // Enter
  }
  // Each row of the PC keyboard is a run of consecutive scan codes; the top
  // row with Alt has codes of its own, from 120.
  struct Run {
    std::string_view keys;
    int first;
  };
  static constexpr std::array<Run, 4> kRuns = {
      {{"1234567890-=", 120}, {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30}, {"\\zxcvbnm,./", 43}}};
  const char key = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
  for (const Run& run : kRuns) {
    const std::size_t at = run.keys.find(key);
    if (at != std::string_view::npos) return run.first + static_cast<int>(at);
  }
  return kUnknownKey;
}

// The first number of a parameter string: kNoNumber when it is empty,
// kNotKeyParameters for private markers or intermediates, which keys never
// carry (they come in replies and mouse reports).
constexpr int kNoNumber = -1, kNotKeyParameters = -2;
int FirstNumber(std::string_view parameters) {
  if (parameters.find_first_not_of("0123456789;:") != std::string_view::npos) {
    return kNotKeyParameters;
  }
  const std::size_t end = std::min(parameters.find_first_of(";:"), parameters.size());
  if (end == 0) return kNoNumber;
  int value = 0;
  for (char digit : parameters.substr(0, end)) {
    value = std::min(value * 10 + (digit - '0'), 99999);  // no key is that high
  }
  return value;
}

// Keys whose sequence ends in a letter, in CSI and SS3 forms alike. rxvt
// sends a-d for the arrows with Shift or Ctrl.
int LetterScanCode(unsigned char final) {
  switch (final) {
    case 'A':
    case 'a': return 72;  // Up
    case 'B':
    case 'b': return 80;  // Down
    case 'C':
    case 'c': return 77;  // Right
    case 'D':
    case 'd': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return 59 + (final - 'P');  // F1-F4
    default: return kUnknownKey;          // E and G among them: keypad 5
  }
}

// ESC [ n ~, and rxvt's ESC [ n $ ^ @ for the same keys with modifiers.
KeyResult TildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return Ext(71);  // Home
    case 2: return Ext(82);  // Insert
    case 3: return Ext(83);  // Delete
    case 4:
    case 8: return Ext(79);  // End
    case 5: return Ext(73);  // Page Up
    case 6: return Ext(81);  // Page Down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return Ext(59 + number - 11);  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return Ext(64 + number - 17);  // F6-F10
    case 23: return Ext(133);               // F11
    case 24: return Ext(134);               // F12
    case 200:
    case 201: return "";  // bracketed paste starts or ends
    default: return Unknown();
  }
}

KeyResult CsiKey(std::string_view parameters, unsigned char final) {
  const int number = FirstNumber(parameters);
  if (number == kNotKeyParameters) return Unknown();
  if (final == '~' || final == '$' || final == '^' || final == '@') return TildeKey(number);
  // Keys put a modifier second, after a 1; other numbers first are
  // reports (ESC [ row ; column R) rather than keys.
  if (number != kNoNumber && number != 1) return Unknown();
  if (final == 'Z') return Ext(15);  // Shift+Tab
  return Ext(LetterScanCode(final));
}

KeyResult Ss3Key(std::string_view parameters, unsigned char final) {
  if (FirstNumber(parameters) == kNotKeyParameters) return Unknown();
  // The keypad in application mode: ESC O p is 0 ... ESC O y is 9, and
  // j-o the operators, each final byte 0x40 above its character.
  if (final == 'M') return "\r";
  if (final == 'X') return "=";
  if (final >= 'j' && final <= 'y') return Char(final - 0x40);
  return Ext(LetterScanCode(final));
}

// UTF-8 as Unicode's well-formed byte sequences table has it.
int Utf8Length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;  // ASCII, a continuation byte, or never valid (C0, C1, F5-FF)
}

// Whether `byte` may stand at `index` (1 to 3) of a character led by `lead`.
// The second byte's narrower ranges shut out overlong forms, surrogates and
// code points above U+10FFFF.
bool Utf8Continues(unsigned char lead, std::size_t index, unsigned char byte) {
  unsigned char low = 0x80, high = 0xbf;
  if (index == 1) {
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  return byte >= low && byte <= high;
}

}  // namespace

void KeyDecoder::Feed(unsigned char byte, std::chrono::nanoseconds arrived,
                      std::vector<KeyResult>& keys) {
  Advance(arrived, keys);
  last_byte_ = arrived;
  Feed(byte, keys);
}

void KeyDecoder::Advance(std::chrono::nanoseconds now, std::vector<KeyResult>& keys) {
  const std::optional<std::chrono::nanoseconds> deadline = Deadline();
  if (deadline && now >= *deadline) Quiet(keys);
}

std::optional<std::chrono::nanoseconds> KeyDecoder::Deadline() const {
  if (state_ == State::kGround && !after_cr_) return std::nullopt;
  return last_byte_ + kQuietTime;
}

void KeyDecoder::Feed(unsigned char byte, std::vector<KeyResult>& keys) {
  switch (state_) {
    case State::kGround: return FeedGround(byte, keys);
    case State::kEscape: return FeedEscape(byte, keys);
    case State::kMetaEscape: return FeedMetaEscape(byte, keys);
    case State::kCsi: return FeedCsi(byte, keys);
    case State::kConsoleFunction: return FeedConsoleFunction(byte, keys);
    case State::kSs3: return FeedSs3(byte, keys);
    case State::kString: return FeedString(byte, keys);
    case State::kStringEscape: return FeedStringEscape(byte, keys);
    case State::kUtf8: return FeedUtf8(byte, keys);
  }
}

void KeyDecoder::Quiet(std::vector<KeyResult>& keys) {
  after_cr_ = false;
  if (state_ == State::kGround) return;
  if (state_ == State::kEscape) return Finish("\x1b", keys);
  // ESC and one byte that could have begun a sequence ("[", "O", "P", ESC,
  // ...) was that key with Alt after all.
  if (pending_.size() == 2 && pending_[0] == '\x1b') {
    return Finish(Ext(AltScanCode(static_cast<unsigned char>(pending_[1]))), keys);
  }
  Finish(Unknown(), keys);  // a cut-off sequence, string or character
}

void KeyDecoder::FeedGround(unsigned char byte, std::vector<KeyResult>& keys) {
  const bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  switch (byte) {
    case 0: keys.push_back(Ext(kNulKey)); return;  // a code 0 would read as a scan code next
    case '\r': keys.push_back("\r"); return;
    case '\n':
      if (!after_cr) keys.push_back("\r");
      return;
    case '\b':
    case 0x7f: keys.push_back("\b"); return;
    case kEsc: return Hold(byte, State::kEscape);
  }
  if (byte < 0x80) return keys.push_back(Char(byte));
  if (Utf8Length(byte) != 0) return Hold(byte, State::kUtf8);
  keys.push_back(Unknown());  // a byte that cannot begin a character
}

void KeyDecoder::FeedEscape(unsigned char byte, std::vector<KeyResult>& keys) {
  switch (byte) {
    case '[': return Hold(byte, State::kCsi);
    case 'O': return Hold(byte, State::kSs3);
    case ']':
    case 'P':
    case 'X':
    case '_':
    case '^': return Hold(byte, State::kString);
    case kEsc: return Hold(byte, State::kMetaEscape);
  }
  if (byte < 0x80) return Finish(Ext(AltScanCode(byte)), keys);
  if (Utf8Length(byte) != 0) return Hold(byte, State::kUtf8);  // Alt with a character
  Finish("\x1b", keys);  // Alt goes with keys only, not with a broken byte
  FeedGround(byte, keys);
}

void KeyDecoder::FeedMetaEscape(unsigned char byte, std::vector<KeyResult>& keys) {
  // Some terminals send Alt with a cursor or function key as an extra ESC.
  if (byte == '[') return Hold(byte, State::kCsi);
  if (byte == 'O') return Hold(byte, State::kSs3);
  Finish(Ext(kAltEscapeKey), keys);
  FeedGround(byte, keys);
}

void KeyDecoder::FeedCsi(unsigned char byte, std::vector<KeyResult>& keys) {
  // rxvt ends its shifted editing keys with "$", which elsewhere is an
  // intermediate; no key we know uses it so.
  if (byte == '$' || IsFinalByte(byte)) {
    if (byte == '[' && Parameters().empty()) return Hold(byte, State::kConsoleFunction);
    return Finish(overflow_ ? Unknown() : CsiKey(Parameters(), byte), keys);
  }
  if (IsParameterByte(byte)) return Hold(byte, State::kCsi);
  CutOff(byte, keys);
}

void KeyDecoder::FeedConsoleFunction(unsigned char byte, std::vector<KeyResult>& keys) {
  if (byte >= 'A' && byte <= 'E') return Finish(Ext(59 + (byte - 'A')), keys);  // F1-F5
  if (IsParameterByte(byte) || IsFinalByte(byte)) return Finish(Unknown(), keys);
  CutOff(byte, keys);
}

void KeyDecoder::FeedSs3(unsigned char byte, std::vector<KeyResult>& keys) {
  if (IsFinalByte(byte)) return Finish(overflow_ ? Unknown() : Ss3Key(Parameters(), byte), keys);
  if (IsParameterByte(byte)) return Hold(byte, State::kSs3);
  CutOff(byte, keys);
}

void KeyDecoder::FeedString(unsigned char byte, std::vector<KeyResult>& keys) {
  if (byte == 0x07) return Finish("", keys);  // BEL ends an OSC string
  Hold(byte, byte == kEsc ? State::kStringEscape : State::kString);
}

void KeyDecoder::FeedStringEscape(unsigned char byte, std::vector<KeyResult>& keys) {
  if (byte == '\\') return Finish("", keys);  // ESC \ is the string terminator
  // Any other ESC cuts the string off and begins a sequence of its own.
  Finish(Unknown(), keys);
  Hold(kEsc, State::kEscape);
  FeedEscape(byte, keys);
}

void KeyDecoder::FeedUtf8(unsigned char byte, std::vector<KeyResult>& keys) {
  const std::size_t lead_at = pending_[0] == '\x1b' ? 1 : 0;
  const auto lead = static_cast<unsigned char>(pending_[lead_at]);
  const std::size_t index = pending_.size() - lead_at;
  if (!Utf8Continues(lead, index, byte)) return CutOff(byte, keys);
  Hold(byte, State::kUtf8);
  if (index + 1 < static_cast<std::size_t>(Utf8Length(lead))) return;
  // Only C2 and C3 lead code points up to U+00FF, the ones a byte can carry.
  const bool fits = lead_at == 0 && lead <= 0xc3;
  Finish(fits ? Char(static_cast<unsigned char>(((lead & 0x1f) << 6) | (byte & 0x3f))) : Unknown(),
         keys);
}

void KeyDecoder::Hold(unsigned char byte, State next) {
  if (pending_.size() < kMaxSequence) {
    pending_.push_back(static_cast<char>(byte));
  } else {
    overflow_ = true;
  }
  state_ = next;
}

void KeyDecoder::Finish(KeyResult key, std::vector<KeyResult>& keys) {
  if (!key.empty()) keys.push_back(std::move(key));
  pending_.clear();
  overflow_ = false;
  state_ = State::kGround;
}

void KeyDecoder::CutOff(unsigned char byte, std::vector<KeyResult>& keys) {
  Finish(Unknown(), keys);
  FeedGround(byte, keys);
}

std::string_view KeyDecoder::Parameters() const {
  const std::size_t introducer = pending_.find_first_not_of('\x1b');
  return std::string_view(pending_).substr(introducer + 1);
}

}  // namespace quillmere
