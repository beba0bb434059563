#include "answers/label_list.h"

#include <gtest/gtest.h>

#include "answers/answers.h"

namespace quillmere {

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
      {"-5,A\n1,B\n", {{2, 1, "B"}}},  // any first line without a reading is a header
      {"\xef\xbb\xbfReading\tTitle\r\n5\tA\r\n", {{2, 5, "A"}}},  // byte order mark, CR LF
      {"\n  \n10 ,  Padded  \n\n20,B\n", {{3, 10, "Padded"}, {5, 20, "B"}}},
      {"7\tA, with a comma\n", {{1, 7, "A, with a comma"}}},  // a tab separates
      {"7,\"A, quoted\"\n", {{1, 7, "A, quoted"}}},
      {"7,\"say \"\"hi\"\"\"\n", {{1, 7, "say \"hi\""}}},
      {"7, \"  kept  \" \n", {{1, 7, "  kept  "}}},  // blanks inside quotes stay
      {"7,\"two\r\nlines\"\n8,Next\n", {{1, 7, "two\nlines"}, {3, 8, "Next"}}},
      {"\"7\",\"=;#\\\t<&>-->\"\n", {{1, 7, "=;#\\\t<&>-->"}}},
      {"0010,Leading zeros\n", {{1, 10, "Leading zeros"}}},
      {"9,\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 \xe6\x96\xb0\xe9\x97\xbb "
       "\xf0\x9f\x93\xba\n",
       {{1, 9,
         "\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 \xe6\x96\xb0\xe9\x97\xbb "
         "\xf0\x9f\x93\xba"}}},
      {"", {}},
      {"reading,title\n", {}},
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
       1, "control character"},                  // C1 CSI
      {"1,\"a\rz\"\n", 1, "control character"},  // a CR alone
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

}  // namespace
}  // namespace quillmere
