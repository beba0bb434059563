// TablePrinter: the answers' rows on standard output, as text or as CSV.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

enum class TableForm { kText, kCsv };

struct Column {
  std::string_view name;
  // How text shows a field of this column, where not as it is; CSV always
  // has the field itself.
  std::string (*in_text)(const std::string& field) = nullptr;
};

struct TableShape {
  std::vector<Column> columns;
  // Text only: a line above the rows, which then stand right-aligned under
  // the columns' names. Without one the rows go out as they come.
  std::string title;
};

// The CSV header of a table of these columns, without its LF.
std::string CsvHeader(const std::vector<Column>& columns);

// CSV: a header line of the columns' names, then each row's fields,
// separated by commas. Text: no header, and each row's fields that are not
// empty, separated by tabs; or, under a title, the table's columns aligned
// two blanks apart, once it is finished.
class TablePrinter {
 public:
  // Prints the header, or the title.
  TablePrinter(TableForm form, TableShape shape, std::ostream& out);
  // One field per column.
  void Row(const std::vector<std::string>& fields);
  // Prints the rows an aligned table holds back; nothing for the others.
  void Finish();

 private:
  std::string TextField(std::size_t column, const std::string& field) const;
  bool Aligned() const { return form_ == TableForm::kText && !shape_.title.empty(); }

  TableForm form_;
  TableShape shape_;
  std::ostream& out_;
  std::vector<std::vector<std::string>> held_;  // an aligned table's rows, in text
  std::string line_;  // kept from row to row: a long stream of rows allocates nothing
};

}  // namespace quillmere
