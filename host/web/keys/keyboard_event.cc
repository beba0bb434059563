// KeyboardEventKeys: each event as the bytes an xterm sends for the key, then decoded.
#include "host/web/keys/keyboard_event.h"

#include <array>
#include <optional>
#include <string>

namespace quillmere {
namespace {

// Keys whose bytes are a control sequence that can carry a modifier: xterm
// sends ESC [ 1 ; m A for Ctrl+Up, ESC [ 5 ; m ~ for Ctrl+Page Up.
struct NamedKey {
  std::string_view key;
  std::string_view sequence;  // without the modifier; "~" keys carry their number
};
constexpr std::array<NamedKey, 22> kNamedKeys = {{
    {"ArrowUp", "\x1b[A"},   {"ArrowDown", "\x1b[B"}, {"ArrowRight", "\x1b[C"},
    {"ArrowLeft", "\x1b[D"}, {"Home", "\x1b[H"},      {"End", "\x1b[F"},
    {"Clear", "\x1b[E"},  // the keypad's 5 without Num Lock
    {"Insert", "\x1b[2~"},   {"Delete", "\x1b[3~"},   {"PageUp", "\x1b[5~"},
    {"PageDown", "\x1b[6~"}, {"F1", "\x1bOP"},        {"F2", "\x1bOQ"},
    {"F3", "\x1bOR"},        {"F4", "\x1bOS"},        {"F5", "\x1b[15~"},
    {"F7", "\x1b[18~"},      {"F8", "\x1b[19~"},      {"F9", "\x1b[20~"},
    {"F10", "\x1b[21~"},     {"F11", "\x1b[23~"},     {"F12", "\x1b[24~"},
}};

// xterm's modifier parameter: 1, plus 1 for Shift, 2 for Alt, 4 for Ctrl.
std::string WithModifier(std::string_view sequence, const KeyboardEventInfo& event) {
  const int modifier = 1 + (event.shift ? 1 : 0) + (event.alt ? 2 : 0) + (event.ctrl ? 4 : 0);
  std::string bytes(sequence.substr(0, sequence.size() - 1));
  if (modifier != 1) {
    if (bytes == "\x1bO") bytes = "\x1b[";  // F1-F4 with a modifier are CSI sequences
    if (bytes.back() == '[') bytes += '1';
    bytes += ';';
    bytes += static_cast<char>('0' + modifier);
  }
  bytes += sequence.back();
  return bytes;
}

// One Unicode scalar value's UTF-8, or nullopt when `key` is not exactly one
// character (a key name such as "Shift" or "Dead").
std::optional<char32_t> SingleCharacter(std::string_view key) {
  if (key.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  if (key.size() != length) return std::nullopt;
  if (length == 1) return lead;
  char32_t value = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) value = value << 6 | (key[i] & 0x3f);
  return value;
}

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The Latin letter a character key stands for, in upper case, or 0. On a
// layout without Latin letters the key's place still names the letter.
char LetterOf(char32_t c, std::string_view code) {
  if (!IsLetter(c) && code.size() == 4 && code.substr(0, 3) == "Key") c = code[3];
  return IsLetter(c) ? static_cast<char>(c & ~0x20) : '\0';
}

// The byte that Ctrl with `c` sends, or nullopt for one the browser keeps.
std::optional<char> ControlByte(char32_t c, const KeyboardEventInfo& event) {
  if (const char upper = LetterOf(c, event.code)) {
    // Reload, new tab, close tab, new window.
    if (upper == 'R' || upper == 'T' || upper == 'W' || upper == 'N') return std::nullopt;
    // The address bar, paste, select all, copy; with Alt they are the program's.
    if (!event.alt && (upper == 'L' || upper == 'V' || upper == 'A')) return std::nullopt;
    if (!event.alt && upper == 'C' && event.selection) return std::nullopt;
    return static_cast<char>(upper & 0x1f);
  }
  switch (c) {
    case ' ':
    case '@': return '\0';
    case '[': return '\x1b';
    case ']': return '\x1d';
    case '^': return '\x1e';
    case '_':
    case '/': return '\x1f';
    case '?': return '\x7f';
    default: return std::nullopt;  // digits switch tabs, - = 0 zoom
  }
}

// What a terminal sends for the key, or nullopt when the browser keeps it.
std::optional<std::string> TerminalBytes(const KeyboardEventInfo& event) {
  if (event.meta || (event.ctrl && event.shift && !event.alt_graph)) return std::nullopt;
  const std::string escape = event.alt && !event.alt_graph ? "\x1b" : "";
  // Paste. Tab and F6, which move the focus, are in no table here: they are
  // the browser's with every modifier.
  if (event.key == "Insert" && event.shift && !event.ctrl && !event.alt) return std::nullopt;
  for (const NamedKey& named : kNamedKeys) {
    // Alt travels in the modifier, as every other modifier does.
    if (event.key == named.key) return WithModifier(named.sequence, event);
  }
  if (event.key == "Enter") return escape + "\r";
  if (event.key == "Backspace") return escape + (event.ctrl ? "\b" : "\x7f");
  if (event.key == "Escape") return escape + "\x1b";
  const std::optional<char32_t> c = SingleCharacter(event.key);
  if (!c) return std::nullopt;
  if (!escape.empty() && !event.ctrl && !event.shift && LetterOf(*c, event.code) == 'D') {
    return std::nullopt;  // the address bar
  }
  if (event.ctrl && !event.alt_graph) {
    const std::optional<char> control = ControlByte(*c, event);
    if (!control) return std::nullopt;
    return escape + *control;
  }
  return escape + std::string(event.key);
}

bool IsBreak(const KeyboardEventInfo& event) {
  if (!event.ctrl || event.shift || event.meta || event.alt_graph) return false;
  // Ctrl+Pause is reported as Cancel, on the key whose place is Pause.
  return event.key == "\\" || event.code == "Backslash" || event.code == "Pause" ||
         event.key == "Cancel";
}

}  // namespace

EventKeys KeysOfEvent(const KeyboardEventInfo& event) {
  if (IsBreak(event)) return EventKeys{.kind = EventKeys::kBreak, .keys = {}};
  const std::optional<std::string> bytes = TerminalBytes(event);
  if (!bytes) return EventKeys{};
  EventKeys keys{.kind = EventKeys::kKeys, .keys = {}};
  KeyDecoder decoder;
  for (char byte : *bytes) decoder.Feed(static_cast<unsigned char>(byte), keys.keys);
  decoder.Quiet(keys.keys);  // one key's bytes come all at once, and nothing after them
  return keys;
}

void PasteKeys::Feed(std::string_view utf8, std::vector<KeyResult>& keys) {
  for (char byte : utf8) decoder_.Feed(static_cast<unsigned char>(byte), keys);
}

void PasteKeys::Finish(std::vector<KeyResult>& keys) { decoder_.Quiet(keys); }

}  // namespace quillmere
