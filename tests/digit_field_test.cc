#include "flow/digit_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/headless_host.h"

namespace quillmere {
namespace {

KeyResult Ext(int scan) { return {'\0', static_cast<char>(scan)}; }

// A field on a fresh screen, at a chosen origin.
struct Field {
  explicit Field(int row, int column, int width = 80) : host(width), screen(host) {
    screen.SetPosition(row, column);
  }
  Single Read() { return DigitField(screen, keyboard, store); }
  std::vector<int> ToneFrequencies() const {
    std::vector<int> hertz;
    for (const auto& tone : host.Tones()) hertz.push_back(tone.sound.frequency);
    return hertz;
  }

  HeadlessHost host;
  TextScreen screen;
  StringStore store;
  Keyboard keyboard{host, screen, store};
};

TEST(DigitField, TypedDigitsWithBackspace) {
  struct Case {
    std::string_view keys;
    float value;
    std::string_view shown;
  };
  const Case cases[] = {
      {"12\b3\r", 13, "13"},  // the blank Backspace left is written over again
      {"007\r", 7, "007"},    // leading zeros count for nothing
      {"2110\r", 2110, "2110"},
      {"5\b\r", 0, " "},
  };
  for (const Case& c : cases) {
    Field field(12, 30);
    field.host.TypeKeys(c.keys);
    EXPECT_EQ(field.Read(), Single::FromFloat(c.value)) << c.keys;
    EXPECT_EQ(field.host.Row(12).substr(29, 5),
              std::string(c.shown) + std::string(5 - c.shown.size(), ' '))
        << c.keys;
    EXPECT_EQ(field.screen.Cursor(), (ScreenPosition{13, 1})) << c.keys;
    EXPECT_TRUE(field.host.Tones().empty()) << c.keys;
  }
}

TEST(DigitField, EnterAloneGivesZeroAndWritesNothing) {
  Field field(12, 30);
  field.host.TypeKeys("\r");
  EXPECT_EQ(field.Read(), Single::FromFloat(0));
  EXPECT_EQ(field.screen.Cursor(), (ScreenPosition{12, 30}));
  EXPECT_EQ(field.host.Flushes(), 2);  // start-up and the SetPosition, nothing more
}

TEST(DigitField, BackspaceOnAnEmptyFieldBlanksTheOrigin) {
  Field field(3, 42);
  field.screen.PrintItem("X", Ending::kStay);
  field.screen.SetPosition(3, 42);
  field.host.TypeKeys("\b\r");
  EXPECT_EQ(field.Read(), Single::FromFloat(0));
  EXPECT_EQ(field.host.At(3, 42).character, ' ');
  EXPECT_EQ(field.screen.Cursor(), (ScreenPosition{4, 1}));
  EXPECT_TRUE(field.host.Tones().empty());
}

TEST(DigitField, RefusedKeysSoundTheirTones) {
  Field field(12, 30);
  for (std::string_view key : {"a", " ", "\x1b", "\t", "\x03", "/", ":"})
    field.host.TypeKey(std::string(key));
  field.host.TypeKey(Ext(59));  // F1
  field.host.TypeKey(Ext(72));  // Up
  field.host.TypeKeys("4\r");
  EXPECT_EQ(field.Read(), Single::FromFloat(4));
  EXPECT_EQ(field.ToneFrequencies(),
            (std::vector<int>{400, 400, 400, 400, 400, 400, 400, 250, 250}));
  EXPECT_EQ(field.host.Row(12).substr(29, 2), "4 ");
}

TEST(DigitField, TheBreakKeyIsRefusedLikeAnyKey) {
  Field field(12, 30);
  field.host.PressBreak();
  field.host.TypeKeys("9\r");
  EXPECT_EQ(field.Read(), Single::FromFloat(9));
  EXPECT_EQ(field.ToneFrequencies(), (std::vector<int>{400}));
}

// Digits stop at the right edge: a further one is refused with the tone and
// changes nothing, so the echo never wraps and Backspace never leaves the screen.
TEST(DigitField, HoldsOnlyWhatFitsBeforeTheRightEdge) {
  struct Case {
    int row, column, width, room;
  };
  const Case cases[] = {
      {3, 42, 80, 39},                     // tape type prompt
      {5, 61, 80, 20},                     // speed prompt
      {12, 30, 80, 51}, {12, 30, 40, 11},  // a 40-column screen
      {1, 80, 80, 1},
  };
  for (const Case& c : cases) {
    Field field(c.row, c.column, c.width);
    // Ones where the value stays within a Single, zeros beyond.
    const std::string digits(static_cast<std::size_t>(c.room), c.room <= 38 ? '1' : '0');
    field.host.TypeKeys(digits + "2" + "\b\b" + "\r");
    std::string kept = digits.substr(0, digits.size() >= 2 ? digits.size() - 2 : 0);
    const Single value = field.Read();
    if (kept.size() <= 7) {  // exact in a Single
      EXPECT_EQ(value, Single::FromFloat(kept.empty() ? 0.0f : std::stof(kept))) << c.column;
    }
    EXPECT_EQ(field.ToneFrequencies(), (std::vector<int>{400})) << c.column;
    kept.resize(static_cast<std::size_t>(c.room), ' ');
    EXPECT_EQ(field.host.Row(c.row).substr(c.column - 1), kept) << c.column;
    EXPECT_EQ(field.host.Row(c.row + 1), std::string(c.width, ' ')) << c.column;
  }
}

}  // namespace
}  // namespace quillmere
