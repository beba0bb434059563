// TerminalState: what is known of a terminal's cursor and colours, and the
// shortest sequences that change them.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"
#include "host/terminal/terminal_caps.h"

namespace quillmere {

struct TerminalState {
  std::optional<ScreenPosition> cursor;
  bool column_known = true;  // false: only the cursor's row is known
  std::optional<Attribute> colours;
  bool colours_reset = false;  // SGR 0 is in effect (colours then has no value)
  bool operator==(const TerminalState&) const = default;
};

// What stays the same while the screen is drawn: what the terminal can do,
// its size, and whether rows 1-24 are its scrolling region.
struct TerminalTraits {
  TerminalCaps caps;
  int rows = kRows;
  int columns = 80;
  bool region_set = false;
};

// CSI, a number (left out when it is 1, the default), and the final byte.
std::string CsiSequence(int n, char final);

// The fewest bytes that take the cursor from where `state` has it to `to`:
// "" when it is there already; an address when nothing is known.
std::string CursorMove(const TerminalState& state, const TerminalTraits& terminal,
                       ScreenPosition to);

// The SGR sequence from the colours in `state` to `to`: "" when they are in effect.
std::string ColourChange(const TerminalState& state, Attribute to);

}  // namespace quillmere
