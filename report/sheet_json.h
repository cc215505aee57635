// The month sheet as JSON: `kq035 month --format json` prints an array with one employee's
// sheet per line; each row that kq035 serve streams to the page is the same line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::report {

// One line, always valid UTF-8.
std::string employee_json_line(const EmployeeSheet& sheet);

// The month's JSON written one employee at a time, for a month whose employees come one by one.
class MonthJsonWriter {
 public:
  explicit MonthJsonWriter(TextSink out);
  // An employee's line, as employee_json_line writes it.
  void add(std::string_view employee_line);
  // Ends the array; once every employee is in.
  void finish();

 private:
  TextSink out_;
  std::size_t written_ = 0;
};

// "[", the employees one per line, "]".
void write_month_json(const MonthSheet& month, const TextSink& out);

}  // namespace kq::report
