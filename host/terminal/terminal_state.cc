// TerminalState: cursor moves and colour changes, each the shortest of the sequences that do it.
#include "host/terminal/terminal_state.h"

#include <array>
#include <utility>

namespace quillmere {
namespace {

// The text palette orders its first eight colours black, blue, green, cyan,
// red, magenta, brown, white; the terminal's SGR colours run black, red,
// green, yellow, blue, magenta, cyan, white.
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Number(int n) { return std::to_string(n); }

std::string ForegroundCode(int foreground) {
  return Number((foreground < 8 ? 30 : 90) + kTerminalColour[foreground & 7]);
}
std::string BackgroundCode(int background) { return Number(40 + kTerminalColour[background]); }

}  // namespace

// Built by appending, which GCC 12 reads without a false -Wrestrict alarm.
std::string CsiSequence(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += Number(n);
  s += final;
  return s;
}

std::string CursorMove(const TerminalState& state, const TerminalTraits& terminal,
                       ScreenPosition to) {
  if (state.cursor && state.column_known && *state.cursor == to) return "";
  std::string best = "\x1b[";
  if (to.row != 1 || to.column != 1) best += Number(to.row);
  if (to.column != 1) {
    best += ';';
    best += Number(to.column);
  }
  best += "H";
  if (!state.cursor) return best;
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  const ScreenPosition from = *state.cursor;
  if (from.row == to.row) {
    if (to.column == 1) consider("\r");
    consider(CsiSequence(to.column, 'G'));
    if (state.column_known) {
      const int distance = to.column - from.column;
      if (distance == -1) consider("\b");
      if (distance > 0) consider(CsiSequence(distance, 'C'));
      if (distance < 0) consider(CsiSequence(-distance, 'D'));
    }
  } else if (to.row == from.row + 1 && to.column == 1 && from.row != kTextWindowRows &&
             from.row < terminal.rows) {
    // A line feed scrolls only at the region's bottom line.
    consider("\r\n");
  } else if (state.column_known && from.column == to.column &&
             (!terminal.region_set ||
              (to.row <= kTextWindowRows) == (from.row <= kTextWindowRows))) {
    // Up and down stop at the scrolling region's margins, so they are used
    // only on one side of its bottom line.
    const int distance = to.row - from.row;
    if (distance > 0) consider(CsiSequence(distance, 'B'));
    if (distance < 0) consider(CsiSequence(-distance, 'A'));
  }
  return best;
}

std::string ColourChange(const TerminalState& state, Attribute to) {
  if (state.colours == to) return "";
  std::string parameters;
  auto add = [&parameters](const std::string& code) {
    if (!parameters.empty()) parameters += ';';
    parameters += code;
  };
  if (!state.colours) {
    if (!state.colours_reset) add("0");  // whatever the terminal had: from nothing
    if (to.Blinking()) add("5");
    add(ForegroundCode(to.Foreground()));
    add(BackgroundCode(to.Background()));
  } else {
    const Attribute from = *state.colours;
    if (from.Blinking() != to.Blinking()) add(to.Blinking() ? "5" : "25");
    if (from.Foreground() != to.Foreground()) add(ForegroundCode(to.Foreground()));
    if (from.Background() != to.Background()) add(BackgroundCode(to.Background()));
  }
  return "\x1b[" + parameters + "m";
}

}  // namespace quillmere
