#include "cli/table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

std::string Bracketed(const std::string& field) { return "[" + field + "]"; }

std::string Printed(TableForm form, TableShape shape,
                    const std::vector<std::vector<std::string>>& rows) {
  std::ostringstream out;
  TablePrinter table(form, std::move(shape), out);
  for (const auto& row : rows) table.Row(row);
  table.Finish();
  return out.str();
}

TEST(TablePrinter, TextAndCsvOfTheSameRows) {
  const TableShape shape = {{{"a"}, {"b"}, {"c", Bracketed}}, ""};
  const std::vector<std::vector<std::string>> rows = {{"1", "", "3"}, {"", "", ""}, {"x", "y", ""}};
  // CSV keeps every field's place, under its header; text leaves the empty
  // ones out and shows a column its own way.
  EXPECT_EQ(Printed(TableForm::kCsv, shape, rows), "a,b,c\n1,,3\n,,\nx,y,\n");
  EXPECT_EQ(Printed(TableForm::kText, shape, rows), "1\t[3]\n\nx\ty\n");
  // A table with no rows still has its header in CSV, and nothing in text.
  EXPECT_EQ(Printed(TableForm::kCsv, shape, {}), "a,b,c\n");
  EXPECT_EQ(Printed(TableForm::kText, shape, {}), "");
}

TEST(TablePrinter, ATitledTextTableIsAlignedUnderItsNames) {
  const TableShape shape = {{{"minutes"}, {"reading"}}, "the title"};
  const std::vector<std::vector<std::string>> rows = {{"0", "0"}, {"30", "123456789"}};
  EXPECT_EQ(Printed(TableForm::kText, shape, rows),
            "the title\n"
            "minutes    reading\n"
            "      0          0\n"
            "     30  123456789\n");
  // CSV has no title, and aligns nothing.
  EXPECT_EQ(Printed(TableForm::kCsv, shape, rows), "minutes,reading\n0,0\n30,123456789\n");
}

// Rows go out as they come, so that a pipe gets each answer at once; only
// an aligned table waits for its widths.
TEST(TablePrinter, RowsGoOutAsTheyComeUnlessAligned) {
  std::ostringstream out;
  TablePrinter streamed(TableForm::kText, {{{"a"}}, ""}, out);
  streamed.Row({"1"});
  EXPECT_EQ(out.str(), "1\n");
  std::ostringstream aligned_out;
  TablePrinter aligned(TableForm::kText, {{{"a"}}, "title"}, aligned_out);
  aligned.Row({"1"});
  EXPECT_EQ(aligned_out.str(), "title\n");
  aligned.Finish();
  EXPECT_EQ(aligned_out.str(), "title\na\n1\n");
}

}  // namespace
}  // namespace quillmere
