// TablePrinter: one line per row, or an aligned table printed whole.
#include "cli/table.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace quillmere {

std::string CsvHeader(const std::vector<Column>& columns) {
  std::string line;
  for (const Column& column : columns) {
    if (!line.empty()) line += ',';
    line += column.name;
  }
  return line;
}

TablePrinter::TablePrinter(TableForm form, TableShape shape, std::ostream& out)
    : form_(form), shape_(std::move(shape)), out_(out) {
  // An aligned table prints only its title here; the names wait for Finish, since their widths
  // depend on rows not yet seen.
  if (form_ == TableForm::kText) {
    if (!shape_.title.empty()) out_ << shape_.title << '\n';
    return;
  }
  out_ << CsvHeader(shape_.columns) << '\n';
}

std::string TablePrinter::TextField(std::size_t column, const std::string& field) const {
  const auto in_text = shape_.columns[column].in_text;
  return in_text ? in_text(field) : field;
}

void TablePrinter::Row(const std::vector<std::string>& fields) {
  assert(fields.size() == shape_.columns.size());
  if (Aligned()) {
    std::vector<std::string>& held = held_.emplace_back();
    // Converted before being held, so that Finish measures the text as shown, not the raw field.
    for (std::size_t i = 0; i < fields.size(); ++i) held.push_back(TextField(i, fields[i]));
    return;
  }
  const bool text = form_ == TableForm::kText;
  line_.clear();
  // Tracks fields written rather than the index: the fields "" and "5" give "5" in text, with no
  // leading tab, but ",5" in CSV.
  bool started = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (text && fields[i].empty()) continue;  // CSV keeps the empty field's place
    if (started) line_ += text ? '\t' : ',';
    // Without in_text the field is appended directly, sparing the temporary copy TextField would
    // return.
    line_ += text && shape_.columns[i].in_text ? TextField(i, fields[i]) : fields[i];
    started = true;
  }
  line_ += '\n';
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void TablePrinter::Finish() {
  if (!Aligned()) return;
  std::vector<std::size_t> widths;
  // Starting from the names' lengths keeps the header within its columns even when no rows came.
  for (const Column& column : shape_.columns) widths.push_back(column.name.size());
  for (const auto& row : held_) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  auto print = [&](auto field_of) {
    std::string line;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string field(field_of(i));
      if (i > 0) line += "  ";
      // Each width is the column's maximum, so this unsigned subtraction cannot wrap; "300" in a
      // column 5 wide gets two blanks before it.
      line += std::string(widths[i] - field.size(), ' ') + field;
    }
    out_ << line << '\n';
  };
  print([&](std::size_t i) { return shape_.columns[i].name; });
  for (const auto& row : held_) print([&](std::size_t i) { return row[i]; });
  held_.clear();
}

}  // namespace quillmere
