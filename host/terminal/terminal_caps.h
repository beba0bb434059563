// TerminalCaps: what the terminal that TERM names can do, as the terminfo database says.
#pragma once

#include <optional>

namespace quillmere {

// The two abilities the escape writer's choices depend on. The defaults are
// the safe form, right on any terminal that can address its cursor.
struct TerminalCaps {
  bool back_colour_erase = false;  // erased cells take the current background (bce)
  bool erase_characters = false;   // has ECH, CSI n X (ech)
  bool operator==(const TerminalCaps&) const = default;
};

// Looks TERM up in terminfo (its own search path; LINES and COLUMNS are
// ignored, the window's size is read elsewhere). An unset or unknown TERM
// gives the safe form; no value when the terminal cannot address its cursor
// (TERM=dumb), on which no screen can be drawn.
std::optional<TerminalCaps> LookUpTerminal(int fd);

}  // namespace quillmere
