// LookUpTerminal: what terminfo says of the terminals the program meets.
#include "host/terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace quillmere {
namespace {

// Sets TERM (or unsets it, for null) for the test's lifetime.
class TermVariable {
 public:
  explicit TermVariable(const char* value) {
    if (const char* old = getenv("TERM")) saved_ = old;
    if (value) {
      setenv("TERM", value, 1);
    } else {
      unsetenv("TERM");
    }
  }
  ~TermVariable() {
    if (saved_) {
      setenv("TERM", saved_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(LookUpTerminal, EraseAbilitiesAndCursorAddressing) {
  constexpr TerminalCaps kSafe{};
  struct Case {
    const char* term;
    std::optional<TerminalCaps> caps;
  };
  // As `infocmp` lists them: bce and ech for xterm and the Linux console;
  // neither for screen, tmux or a VT100; no cup at all for dumb.
  const Case cases[] = {
      {"xterm-256color", TerminalCaps{.back_colour_erase = true, .erase_characters = true}},
      {"linux", TerminalCaps{.back_colour_erase = true, .erase_characters = true}},
      {"screen", kSafe},
      {"tmux-256color", kSafe},
      {"vt100", kSafe},
      {"dumb", std::nullopt},
      {"no-such-terminal-anywhere", kSafe},  // unknown: the safe form
      {"", kSafe},
      {nullptr, kSafe},  // unset
  };
  for (const Case& c : cases) {
    TermVariable term(c.term);
    EXPECT_EQ(LookUpTerminal(STDOUT_FILENO), c.caps) << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace quillmere
