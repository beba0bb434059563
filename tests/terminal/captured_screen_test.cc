// ReadCapture on captures written out by hand: every way tmux writes a colour
// or a reset, and captures that stop anywhere, a sequence included.
#include "tests/terminal/captured_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace quillmere::test {
namespace {

CapturedColour Basic(int n) { return {CapturedColour::kBasic, n}; }
CapturedColour Indexed(int n) { return {CapturedColour::kIndexed, n}; }
CapturedColour Direct(int rgb) { return {CapturedColour::kDirect, rgb}; }

CapturedCell Cell(char character, CapturedColour foreground, CapturedColour background = {},
                  std::uint32_t attributes = 0) {
  CapturedCell cell;
  cell.character = character;
  cell.foreground = foreground;
  cell.background = background;
  cell.attributes = attributes;
  return cell;
}

TEST(CapturedScreen, ReadsEachWayOfWritingAColourOrAReset) {
  struct Case {
    std::string_view capture;
    CapturedCell last;  // the last cell of the last row
  };
  const Case cases[] = {
      {"a", Cell('a', {})},
      {"\x1b[31ma", Cell('a', Basic(1))},
      {"\x1b[97;104ma", Cell('a', Basic(15), Basic(12))},
      {"\x1b[31;44ma\x1b[39mb", Cell('b', {}, Basic(4))},
      {"\x1b[31;44ma\x1b[49mb", Cell('b', Basic(1))},
      {"\x1b[31;44ma\x1b[0mb", Cell('b', {})},
      {"\x1b[31;44ma\x1b[mb", Cell('b', {})},  // an empty parameter is 0
      {"\x1b[38;5;200ma", Cell('a', Indexed(200))},
      {"\x1b[38:5:200ma", Cell('a', Indexed(200))},
      {"\x1b[38;5;1ma", Cell('a', Indexed(1))},  // not the basic red
      {"\x1b[48;2;1;2;3ma", Cell('a', {}, Direct(0x010203))},
      {"\x1b[48:2:1:2:3ma", Cell('a', {}, Direct(0x010203))},
      {"\x1b[48:2::1:2:3ma", Cell('a', {}, Direct(0x010203))},  // with the colour space
      {"\x1b[38;5;2;44;5ma", Cell('a', Indexed(2), Basic(4), kBlinkingBit)},  // codes after it
      {"\x1b[38:2:1:2:3;5ma", Cell('a', Direct(0x010203), {}, kBlinkingBit)},
      {"\x1b[5ma\x1b[25mb", Cell('b', {})},
      {"\x1b[1;4:3ma", Cell('a', {}, {}, 1u << 1 | 1u << 4)},
      {"\x1b[4ma\x1b[4:0mb", Cell('b', {})},
      {"\x1b[1;2ma\x1b[22mb", Cell('b', {})},
      {"\x1b[7;8ma", Cell('a', {}, {}, 1u << 7 | 1u << 8)},
      {"\x1b[77ma", Cell('a', {}, {}, kUnknownBit)},
      {"\x1b[31ma\nb", Cell('b', Basic(1))},           // the state runs on into the next row
      {"\x1b[31ma\x1b[2Jb", Cell('b', Basic(1))},      // not an SGR: skipped
      {"\x1b[31ma\x1b[?5mb", Cell('b', Basic(1))},     // a private one likewise
      {"\x1b]8;;x\x1b\\a\x1b]8;;\ab", Cell('b', {})},  // links around a character
  };
  for (const Case& c : cases) {
    const std::vector<CapturedRow> rows = ReadCapture(c.capture);
    ASSERT_FALSE(rows.empty() || rows.back().empty()) << testing::PrintToString(c.capture);
    EXPECT_EQ(rows.back().back(), c.last) << testing::PrintToString(c.capture);
  }
}

TEST(CapturedScreen, SplitsRowsAtLineEnds) {
  struct Case {
    std::string_view capture;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"", {}},
      {"ab", {"ab"}},
      {"ab\n", {"ab"}},  // the last line end ends the last row
      {"ab\n\ncd\n", {"ab", "", "cd"}},
      {"\x1b[31mab\x1b[0m\n\x1b[44mc", {"ab", "c"}},
      {"ab\x1b[3", {"ab"}},  // cut inside a sequence: it is dropped
      {"ab\x1b[38;5;", {"ab"}},
      {"ab\x1b", {"ab"}},
      {"ab\x1b]8;;http://x", {"ab"}},
      {"ab\x1b]8;;\x1b", {"ab"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (const CapturedRow& row : ReadCapture(c.capture)) rows.push_back(RowText(row));
    EXPECT_EQ(rows, c.rows) << testing::PrintToString(c.capture);
  }
}

// Each prefix of a capture, in a buffer of exactly its size (so that the
// sanitizers see a read past it), reads as the start of the whole.
TEST(CapturedScreen, ACaptureCutAnywhereReadsWithinItAsTheStartOfTheWhole) {
  const std::string capture =
      "\x1b[97;44m title \x1b[0m\n"
      "\x1b[38:2::10:20:30;48;5;17mx\x1b]8;;l\x1b\\y\x1b]8;;\a\x1b[39;49m\n"
      "\x1b[5;1mz\x1b[25;22m \x1b[?25h\x1b[2Jw\x1b";
  const std::vector<CapturedRow> whole = ReadCapture(capture);
  ASSERT_EQ(whole.size(), 3u);
  for (std::size_t n = 0; n <= capture.size(); ++n) {
    const std::unique_ptr<char[]> cut(new char[n]);
    std::copy_n(capture.data(), n, cut.get());
    const std::vector<CapturedRow> rows = ReadCapture(std::string_view(cut.get(), n));
    ASSERT_LE(rows.size(), whole.size()) << n;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_LE(rows[r].size(), whole[r].size()) << n;
      EXPECT_TRUE(std::equal(rows[r].begin(), rows[r].end(), whole[r].begin())) << n << " " << r;
      // Every row but the last was read in full.
      if (r + 1 < rows.size()) {
        EXPECT_EQ(rows[r], whole[r]) << n << " " << r;
      }
    }
  }
}

}  // namespace
}  // namespace quillmere::test
