// The month sheet as an aligned table for the terminal and as CSV for spreadsheets: one row per
// employee, the employee id and the answer first, then its kind and the counts.
#pragma once

#include <string>
#include <string_view>

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::report {

struct TableOptions {
  // The widest line, 0 for no limit: the columns that do not fit are left out from the right,
  // the employee, the answer and its kind always shown.
  std::size_t width = 0;
};
// Reads the month twice: once for the columns' widths, once to write. Answers the number of
// columns written, of table_columns(); a last column, the failure, follows when an employee failed.
std::size_t write_month_table(const MonthSheet& month, const TableOptions& options, const TextSink& out);
// The table's columns: the employee, the answer, its kind and the counts.
std::size_t table_columns();

struct CsvOptions {
  bool byte_order_mark = false;  // UTF-8's, first: Excel on Windows needs it to read Chinese text
};
void write_month_csv(const MonthSheet& month, const CsvOptions& options, const TextSink& out);

// The month's CSV written one employee at a time, as write_month_csv writes it: the header line
// at once, then a line for each employee added.
class MonthCsvWriter {
 public:
  MonthCsvWriter(const CsvOptions& options, TextSink out);
  void add(const EmployeeSheet& sheet);

 private:
  TextSink out_;
};

// A CSV cell: a text that a spreadsheet would take for a formula (it begins with =, +, -, @, a
// tab or a carriage return) gets a leading ', unless it is a plain number; quoted when it holds
// a comma, a quote, a line break or edge spaces.
std::string csv_cell(std::string_view text);

// An optional sign, digits, and an optional fraction: "98", "-3", "97.5".
bool is_plain_number(std::string_view text);

}  // namespace kq::report
