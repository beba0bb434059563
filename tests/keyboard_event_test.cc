#include "host/web/keys/keyboard_event.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {
namespace {

KeyResult Ext(int scan) { return {'\0', static_cast<char>(scan)}; }

// Modifiers as letters: S Shift, C Ctrl, A Alt, M Meta, G AltGr; and X for
// text selected on the page.
KeyboardEventInfo Event(std::string_view key, std::string_view code, std::string_view mods) {
  const auto has = [&](char m) { return mods.find(m) != std::string_view::npos; };
  return {.key = key,
          .code = code,
          .shift = has('S'),
          .ctrl = has('C'),
          .alt = has('A'),
          .meta = has('M'),
          .alt_graph = has('G'),
          .selection = has('X')};
}

EventKeys Keys(std::vector<KeyResult> keys) {
  return {.kind = EventKeys::kKeys, .keys = std::move(keys)};
}
const EventKeys kBrowser{};
const EventKeys kBreak{.kind = EventKeys::kBreak, .keys = {}};

struct Case {
  std::string_view key, code, mods;
  EventKeys expected;
};

// Expected values are the PC's: characters their code, extended keys 0 and
// the scan code (Up 72, Left 75, Right 77, Down 80, Home 71, End 79, Page Up
// 73, Page Down 81, Insert 82, Delete 83, F1-F10 59-68, F11 133, F12 134),
// Alt with a key its Alt scan code, as the terminal program gets them.
TEST(KeyboardEvent, GivesTheTerminalsKeyResults) {
  const Case cases[] = {
      {"1", "Digit1", "", Keys({"1"})},
      {"a", "KeyA", "", Keys({"a"})},
      {"A", "KeyA", "S", Keys({"A"})},
      {" ", "Space", "", Keys({" "})},
      {"é", "Slash", "", Keys({"\xe9"})},        // up to 255: the character's code
      {"ÿ", "KeyY", "G", Keys({"\xff"})},        // 255 itself is a character
      {"€", "KeyE", "G", Keys({Ext(255)})},      // above 255: a key we cannot tell
      {"\\", "Minus", "CAG", Keys({"\\"})},      // AltGr reported as Ctrl+Alt: no break
      {"7", "Numpad7", "", Keys({"7"})},         // Num Lock on
      {"Home", "Numpad7", "", Keys({Ext(71)})},  // and off
      {"Enter", "Enter", "", Keys({"\r"})},
      {"Enter", "NumpadEnter", "", Keys({"\r"})},
      {"Enter", "Enter", "C", Keys({"\r"})},
      {"Enter", "Enter", "A", Keys({Ext(28)})},
      {"Backspace", "Backspace", "", Keys({"\b"})},
      {"Backspace", "Backspace", "C", Keys({"\b"})},
      {"Backspace", "Backspace", "A", Keys({Ext(14)})},
      {"Escape", "Escape", "", Keys({"\x1b"})},
      {"Escape", "Escape", "A", Keys({Ext(1)})},
      // Ctrl with a letter is its control code, Ctrl+C an ordinary key.
      {"b", "KeyB", "C", Keys({"\x02"})},
      {"c", "KeyC", "C", Keys({"\x03"})},
      {"a", "KeyA", "X", Keys({"a"})},     // a selection changes nothing but Ctrl+C
      {"Z", "KeyZ", "C", Keys({"\x1a"})},  // Caps Lock on
      {"и", "KeyB", "C", Keys({"\x02"})},  // a Cyrillic layout: the key's place
      {"[", "BracketLeft", "C", Keys({"\x1b"})},
      {"]", "BracketRight", "C", Keys({"\x1d"})},
      {" ", "Space", "C", Keys({Ext(3)})},  // byte 0, which reads as the PC's Ctrl+2
      {"a", "KeyA", "A", Keys({Ext(30)})},
      {"A", "KeyA", "SA", Keys({Ext(30)})},
      {"1", "Digit1", "A", Keys({Ext(120)})},
      {"z", "KeyZ", "A", Keys({Ext(44)})},
      {"a", "KeyA", "CA", Keys({Ext(255)})},
      {"ArrowUp", "ArrowUp", "", Keys({Ext(72)})},
      {"ArrowDown", "ArrowDown", "S", Keys({Ext(80)})},
      {"ArrowLeft", "ArrowLeft", "A", Keys({Ext(75)})},
      {"ArrowRight", "ArrowRight", "C", Keys({Ext(77)})},
      {"Home", "Home", "", Keys({Ext(71)})},
      {"End", "End", "C", Keys({Ext(79)})},
      {"PageUp", "PageUp", "", Keys({Ext(73)})},
      {"PageDown", "PageDown", "S", Keys({Ext(81)})},
      {"Insert", "Insert", "", Keys({Ext(82)})},
      {"Delete", "Delete", "C", Keys({Ext(83)})},
      {"Delete", "NumpadDecimal", "", Keys({Ext(83)})},
      {"F1", "F1", "", Keys({Ext(59)})},
      {"F1", "F1", "S", Keys({Ext(59)})},
      {"F4", "F4", "A", Keys({Ext(62)})},
      {"F5", "F5", "", Keys({Ext(63)})},
      {"F5", "F5", "C", Keys({Ext(63)})},
      {"F7", "F7", "", Keys({Ext(65)})},
      {"F10", "F10", "", Keys({Ext(68)})},
      {"F11", "F11", "", Keys({Ext(133)})},
      {"F12", "F12", "A", Keys({Ext(134)})},
      // The break key.
      {"\\", "Backslash", "C", kBreak},
      {"\\", "Backslash", "CA", kBreak},
      {"Cancel", "Pause", "C", kBreak},  // Ctrl+Break
      {"Pause", "Pause", "C", kBreak},
      {"\\", "Backslash", "", Keys({"\\"})},
      // The browser's own.
      {"r", "KeyR", "C", kBrowser},
      {"w", "KeyW", "C", kBrowser},
      {"t", "KeyT", "C", kBrowser},
      {"n", "KeyN", "C", kBrowser},
      {"Tab", "Tab", "C", kBrowser},
      // Those any page leaves to the browser: the focus, the address bar,
      // paste, select all, and copy while there is a selection.
      {"Tab", "Tab", "", kBrowser},
      {"Tab", "Tab", "S", kBrowser},
      {"Tab", "Tab", "A", kBrowser},
      {"F6", "F6", "", kBrowser},
      {"F6", "F6", "S", kBrowser},
      {"l", "KeyL", "C", kBrowser},
      {"d", "KeyD", "A", kBrowser},
      {"D", "KeyD", "SA", Keys({Ext(32)})},  // Alt+Shift+D is the program's
      {"v", "KeyV", "C", kBrowser},
      {"м", "KeyV", "C", kBrowser},  // a Cyrillic layout: the key's place
      {"Insert", "Insert", "S", kBrowser},
      {"Insert", "Insert", "C", Keys({Ext(82)})},
      {"a", "KeyA", "C", kBrowser},
      {"c", "KeyC", "CX", kBrowser},
      {"I", "KeyI", "CS", kBrowser},
      {"|", "Backslash", "CS", kBrowser},
      {"1", "Digit1", "C", kBrowser},
      {"-", "Minus", "C", kBrowser},
      {"a", "KeyA", "M", kBrowser},
      {"ArrowLeft", "ArrowLeft", "M", kBrowser},
      {"Pause", "Pause", "", kBrowser},
      {"Shift", "ShiftLeft", "S", kBrowser},
      {"Control", "ControlLeft", "C", kBrowser},
      {"Dead", "BracketLeft", "", kBrowser},
      {"Process", "KeyA", "", kBrowser},
      {"Unidentified", "", "", kBrowser},
  };
  for (const Case& c : cases) {
    const EventKeys got = KeysOfEvent(Event(c.key, c.code, c.mods));
    EXPECT_EQ(got.kind, c.expected.kind) << c.key << " " << c.code << " " << c.mods;
    EXPECT_EQ(got.keys, c.expected.keys) << c.key << " " << c.code << " " << c.mods;
  }
}

TEST(KeyboardEvent, PasteTypesItsCharacters) {
  struct PasteCase {
    std::vector<std::string_view> pieces;
    std::vector<KeyResult> keys;
  };
  const PasteCase cases[] = {
      {{"2110\r\n60\n"}, {"2", "1", "1", "0", "\r", "6", "0", "\r"}},
      {{"21\r", "\n10"}, {"2", "1", "\r", "1", "0"}},          // one Enter across two pieces
      {{"\xc3", "\xa9", "\xe2\x82\xac"}, {"\xe9", Ext(255)}},  // é split, then €
      {{"\t\b"}, {"\t", "\b"}},
      {{""}, {}},
  };
  for (const PasteCase& c : cases) {
    PasteKeys paste;
    std::vector<KeyResult> keys;
    for (std::string_view piece : c.pieces) paste.Feed(piece, keys);
    paste.Finish(keys);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.pieces);
  }
}

}  // namespace
}  // namespace quillmere
