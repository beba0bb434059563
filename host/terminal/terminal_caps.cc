// TerminalCaps: setupterm and tigetflag/tigetstr, the terminfo entry freed at once.
#include "host/terminal/terminal_caps.h"

// <term.h> defines a macro for every capability name (columns, lines, ...),
// so it comes last and nothing else is written in this file.
#include <curses.h>
#include <term.h>

namespace quillmere {
namespace {

// tigetstr gives null for an absent string and (char*)-1 for a name that is
// not a string capability.
bool HasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::optional<TerminalCaps> LookUpTerminal(int fd) {
  use_env(FALSE);
  int status = 0;
  // Null for the name: TERM itself. With a status to fill, setupterm prints
  // nothing and never exits.
  if (setupterm(nullptr, fd, &status) != OK) return TerminalCaps{};
  std::optional<TerminalCaps> caps;
  if (HasString("cup")) {
    caps = TerminalCaps{.back_colour_erase = tigetflag("bce") > 0,
                        .erase_characters = HasString("ech")};
  }
  del_curterm(cur_term);
  return caps;
}

}  // namespace quillmere
