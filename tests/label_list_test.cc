#include "answers/label_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "answers/answers.h"

namespace quillmere {

// The printers stand outside the unnamed namespace so that GoogleTest finds them by
// argument-dependent lookup when it reports a mismatch.
void PrintTo(const Label& label, std::ostream* os) {
  *os << "{line " << label.line << ", " << CountText(label.reading) << ", "
      << testing::PrintToString(label.title) << "}";
}
void PrintTo(const LabelRefusal& refusal, std::ostream* os) {
  *os << "{line " << refusal.line << ": " << refusal.message << "}";
}

namespace {

using Labels = std::vector<Label>;
using Read = std::variant<Labels, LabelRefusal>;

TEST(LabelList, ReadsReadingsAndTitles) {
  struct Case {
    std::string_view text;
    Labels labels;
  };
  const Case cases[] = {
      {"0,Start\n1000,News\n", {{1, 0, "Start"}, {2, 1000, "News"}}},
      {"reading,title\n0,Start", {{2, 0, "Start"}}},  // a header, no final LF
      {"Reading,Title\n1,B\n", {{2, 1, "B"}}},        // a first field without a digit is a header
      {" - \t x\n1,B\n", {{2, 1, "B"}}},
      {"\xef\xbb\xbfReading\tTitle\r\n5\tA\r\n", {{2, 5, "A"}}},  // byte order mark, CR LF
      {"\n  \n10 ,  Padded  \n\n20,B\n", {{3, 10, "Padded"}, {5, 20, "B"}}},
      {"7\tA, with a comma\n", {{1, 7, "A, with a comma"}}},  // a tab separates
      {"7,\"A, quoted\"\n", {{1, 7, "A, quoted"}}},
      {"7,\"say \"\"hi\"\"\"\n", {{1, 7, "say \"hi\""}}},
      {"7, \"  kept  \" \n", {{1, 7, "  kept  "}}},  // blanks inside quotes stay
      {"7,\"two\r\nlines\"\n8,Next\n", {{1, 7, "two\nlines"}, {3, 8, "Next"}}},
      // A CR alone ends a line too, as old Mac files end them, and inside
      // quotes each form of line end is one LF.
      {"reading,title\r0,A\r\r1,\"x\ry\"\r2,B", {{2, 0, "A"}, {4, 1, "x\ny"}, {6, 2, "B"}}},
      {"\"7\",\"=;#\\\t<&>-->\"\n", {{1, 7, "=;#\\\t<&>-->"}}},
      {"0010,Leading zeros\n", {{1, 10, "Leading zeros"}}},
      {"9,\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 \xe6\x96\xb0\xe9\x97\xbb "
       "\xf0\x9f\x93\xba\n",
       {{1, 9,
         "\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 \xe6\x96\xb0\xe9\x97\xbb "
         "\xf0\x9f\x93\xba"}}},
      {"", {}},
      {"reading,title\n", {}},
      // Comments, wherever they stand, the first line's among them; a
      // quoted title may begin with '#', on a line of its own too.
      {"# my tape\n#\nreading,title\n0,\"#1\"\n# aside, 3\n5,\"x\n# y\"\n",
       {{4, 0, "#1"}, {6, 5, "x\n# y"}}},
      {"\xef\xbb\xbf# after a byte order mark\n1,A\n", {{2, 1, "A"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLabelList(c.text), Read(c.labels)) << testing::PrintToString(c.text);
  }
}

TEST(LabelList, RefusesNamingTheLine) {
  struct Case {
    std::string_view text;
    int line;
    std::string_view message_part;
  };
  const Case cases[] = {
      {"0,A\n1000,\n", 2, "the title is empty"},
      {"0,A\n1000\n", 2, "the title is empty"},
      {"0,A\n\n\"\",B\n", 3, "a reading is a whole number"},
      {"0,A\nx,B\n", 2, "a reading is a whole number"},  // only the first line may be a header
      {"1,A\n-5,B\n", 2, "a reading is a whole number"},
      {"1234567890123456789012345678901234567890,A\n", 1,
       "a reading is a whole number"},  // 40 digits
      {"1,A,B\n", 1, "a third field"},
      {"1,say \"hi\"\n", 1, "a quote inside an unquoted field"},
      {"1,\"open\n2,B\n", 1, "no closing quote"},
      {"1,\"A\"B\n", 1, "text after a closing quote"},
      {"1,A\n2,\"x\ny\"\n3,\"\"\n", 4, "the title is empty"},  // lines counted inside quotes
      {"1,\xff\n", 1, "not UTF-8"},
      {"1,\xc0\xaf\n", 1, "not UTF-8"},      // an overlong slash
      {"1,\xed\xa0\x80\n", 1, "not UTF-8"},  // a surrogate
      {"1,\xe6\x96\n", 1, "not UTF-8"},      // cut short
      {"1,a\x01z\n", 1, "control character"},
      {"1,a\x7fz\n", 1, "control character"},
      {"1,a\xc2\x9b"
       "z\n",
       1, "control character"},                        // C1 CSI
      {"1,a\rz\n", 2, "a reading is a whole number"},  // a CR alone ends the line
      // A first line with a digit in its first field is a label, and
      // refused as one: a time, a blank for the separator, a sign.
      {"0:00,Intro\n", 1, "0:00 is a time; a label list takes counter readings"},
      {"1:02:03.5\tIntro\n", 1, "1:02:03.5 is a time; a label list takes counter readings"},
      {"1,A\n12:05,B\n", 2, "12:05 is a time"},
      {"1230 Reception\n", 1, "1230 Reception: a reading and its title are apart by a comma"},
      {"1,A\n1230 Reception\n", 2, "1230 Reception: a reading and its title are apart by"},
      {"-5,A\n1,B\n", 1, "a reading is a whole number"},
      {"reading1,title\n", 1, "a reading is a whole number"},
      {std::string_view("\0\0\0\n1,A\n", 7), 1, "the first line holds control characters"},
      {" #1,A\n", 1, "a reading is a whole number"},  // a comment starts its line
  };
  for (const Case& c : cases) {
    const Read read = ReadLabelList(c.text);
    const LabelRefusal* refusal = std::get_if<LabelRefusal>(&read);
    ASSERT_NE(refusal, nullptr) << testing::PrintToString(c.text);
    EXPECT_EQ(refusal->line, c.line) << testing::PrintToString(c.text);
    EXPECT_NE(refusal->message.find(c.message_part), std::string::npos)
        << testing::PrintToString(c.text) << ": " << refusal->message;
  }
}

// A source that counts what it gives: `text`, then `fill` for ever (or,
// with none, the end).
struct CountedSource {
  std::string text;
  std::optional<char> fill;
  std::size_t given = 0;
  LabelSource Source() {
    return [this](std::span<char> into) {
      std::size_t n = 0;
      for (; n < into.size() && (given < text.size() || fill); ++n, ++given) {
        into[n] = given < text.size() ? text[given] : *fill;
      }
      return n;
    };
  }
};

// The manual's bounds: 64 KiB a label, 1,000,000 labels. A list past one
// is refused at the line where it is passed, with no more read than that
// line and one piece of 64 KiB.
TEST(LabelList, ReadsWithinItsBounds) {
  const std::string title(kMostLabelBytes - 2, 'x');
  EXPECT_EQ(ReadLabelList("0," + title + "\n1,B"), Read(Labels{{1, 0, title}, {2, 1, "B"}}));
  EXPECT_EQ(
      ReadLabelList("0,A\n1," + title + "x\n"),
      Read(LabelRefusal{2, "longer than 64 KiB (65,536 bytes): a list holds shorter labels"}));
  // A quoted title's lines count together.
  const std::string half(kMostLabelBytes / 2, 'x');
  EXPECT_EQ(ReadLabelList("0,A\n\n1,\"" + half + "\n" + half + "\"\n").index(), 1u);

  struct Case {
    CountedSource source;
    LabelRefusal refusal;
    std::size_t most_read;
  };
  const std::string too_long = "longer than 64 KiB (65,536 bytes): a list holds shorter labels";
  Case cases[] = {
      {{"", '\0'}, {1, too_long}, 2 * kMostLabelBytes},            // /dev/zero
      {{"0,", '7'}, {1, too_long}, 2 * kMostLabelBytes},           // a title without end
      {{"", '1'}, {1, too_long}, 2 * kMostLabelBytes},             // a reading without end
      {{"0,A\n\n\n\n", ' '}, {5, too_long}, 2 * kMostLabelBytes},  // blanks for ever
  };
  for (Case& c : cases) {
    LabelReader reader(c.source.Source());
    std::variant<std::optional<Label>, LabelRefusal> next;
    while (std::holds_alternative<std::optional<Label>>(next = reader.Next()) &&
           std::get<std::optional<Label>>(next)) {
    }
    EXPECT_EQ(next, (std::variant<std::optional<Label>, LabelRefusal>(c.refusal)))
        << testing::PrintToString(c.source.text);
    EXPECT_LE(c.source.given, c.most_read);
  }

  std::string many;
  for (std::size_t i = 0; i < kMostLabels; ++i) many += "0,a\n";
  CountedSource more{"reading,title\n" + many + "1,b\n", '\n', 0};
  LabelReader reader(more.Source());
  std::size_t labels = 0;
  std::variant<std::optional<Label>, LabelRefusal> next;
  while (std::holds_alternative<std::optional<Label>>(next = reader.Next())) ++labels;
  EXPECT_EQ(labels, kMostLabels);
  EXPECT_EQ(std::get<LabelRefusal>(next),
            (LabelRefusal{1'000'002, "more than 1,000,000 labels: a list holds fewer"}));
  EXPECT_LE(more.given, more.text.size() + kMostLabelBytes);
}

}  // namespace
}  // namespace quillmere
