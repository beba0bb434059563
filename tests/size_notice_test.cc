#include "host/terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

using Lines = std::vector<std::string>;

TEST(SizeNotice, TheLongestWordingThatFits) {
  struct Case {
    int width, rows, columns;
    Lines lines;
  };
  const Case cases[] = {
      {80, 20, 60, {"Terminal too small: needs 80 x 24"}},
      {40, 24, 39, {"Terminal too small: needs 40 x 24"}},
      {80, 24, 33, {"Terminal too small: needs 80 x 24"}},  // just fits
      {80, 24, 32, {"Terminal too small: needs", "80 x 24"}},
      {40, 10, 30, {"Terminal too small: needs", "40 x 24"}},  // once cut to "needs 40 x"
      {40, 5, 20, {"Terminal too small:", "needs 40 x 24"}},   // once cut to the first two words
      {80, 1, 24, {"Too small: needs 80 x 24"}},
      {80, 1, 23, {"Needs 80 x 24"}},
      {80, 2, 10, {"Needs", "80 x 24"}},
      {80, 4, 10, {"Terminal", "too small:", "needs", "80 x 24"}},
      {80, 3, 10, {"Too small:", "needs", "80 x 24"}},
      {80, 1, 7, {"80 x 24"}},  // the smallest that shows it whole
      {80, 25, 7, {"Too", "small:", "needs", "80 x 24"}},
      // Narrower than the size: as much of it as fits.
      {80, 3, 6, {"80 x", "24"}},
      {40, 1, 3, {"40"}},
      {80, 5, 1, {"8", "x", "2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeNotice(c.width, c.rows, c.columns), c.lines)
        << c.width << " wide, on " << c.columns << " x " << c.rows;
  }
}

// Every terminal down to 7 x 1 shows the size needed whole, on one line,
// and nothing beyond its edges.
TEST(SizeNotice, TheSizeNeededAlwaysShowsWhole) {
  for (const int width : {40, 80}) {
    const std::string size = std::to_string(width) + " x 24";
    for (int rows = 1; rows <= 30; ++rows) {
      for (int columns = 7; columns <= 100; ++columns) {
        const Lines lines = SizeNotice(width, rows, columns);
        ASSERT_LE(static_cast<int>(lines.size()), rows) << columns << " x " << rows;
        int whole = 0;
        for (const std::string& line : lines) {
          ASSERT_LE(static_cast<int>(line.size()), columns) << columns << " x " << rows;
          if (line.find(size) != std::string::npos) ++whole;
        }
        EXPECT_EQ(whole, 1) << columns << " x " << rows;
      }
    }
  }
}

}  // namespace
}  // namespace quillmere
