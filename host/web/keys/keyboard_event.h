// KeyboardEventKeys: a page's keyboard events and pastes, turned into key results.
#pragma once

#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/keys/key_decoder.h"

namespace quillmere {

// The parts of a DOM KeyboardEvent the mapping looks at.
struct KeyboardEventInfo {
  std::string_view key;   // what the key means: "a", "A", "Enter", "ArrowUp", "Dead", ...
  std::string_view code;  // where it is: "KeyA", "Numpad1", "Pause", ...
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool alt_graph = false;  // AltGr is held: `key` is already the character it makes
  bool selection = false;  // some of the page's text is selected
};

struct EventKeys {
  enum Kind {
    kBrowser,  // not the program's: the browser keeps its own use of the key
    kKeys,     // `keys` for the program (none for a key that gives nothing)
    kBreak,    // the break key
  };
  Kind kind = kBrowser;
  std::vector<KeyResult> keys;
  bool operator==(const EventKeys&) const = default;
};

// A key gives what the terminal program gets for the same key: the event
// becomes the bytes a terminal sends for it, and the terminal's own decoder
// turns those into key results. So Enter is 13 and Backspace 8, Ctrl with a
// letter its control code, characters up to 255 themselves, and cursor,
// editing and function keys 0 and their PC scan code, whatever the modifiers.
// Ctrl+\ and Ctrl+Break (Ctrl+Pause) are the break key. The browser keeps
// Meta, Ctrl+Shift, Ctrl+R, Ctrl+T, Ctrl+W, Ctrl+N, and Ctrl with a digit or
// other punctuation (tabs, zoom); keys that make nothing by themselves
// (Shift alone, a dead key, an input method's) stay its too. So do the keys
// any page leaves to it, which the terminal program takes: Tab in every
// form, F6, Ctrl+L and Alt+D (the focus and the address bar), Ctrl+V and
// Shift+Insert (paste), Ctrl+A (select all) and Ctrl+C while text is
// selected (copy; without a selection it is the program's Ctrl+C).
EventKeys KeysOfEvent(const KeyboardEventInfo& event);

// A paste types its text as keys, as a terminal's paste does: its UTF-8
// goes through the terminal's decoder in pieces of any size, and Finish
// ends it (a CR LF split between two pieces is still one Enter).
class PasteKeys {
 public:
  void Feed(std::string_view utf8, std::vector<KeyResult>& keys);
  void Finish(std::vector<KeyResult>& keys);

 private:
  KeyDecoder decoder_;
};

}  // namespace quillmere
