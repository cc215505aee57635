// The month sheet as JSON: `kq035 month --format json` prints an array with one employee's
// sheet per line; the web page's rows hold the same sheet with its keys sorted by name.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::report {

nlohmann::ordered_json employee_json(const EmployeeSheet& sheet);

// One line, always valid UTF-8.
std::string employee_json_line(const EmployeeSheet& sheet);

// The sheet as a row of the page's month: the same fields, the keys of every object in order of
// name.
std::string page_row_json(const EmployeeSheet& sheet);

// "[", the employees one per line, "]".
void write_month_json(const MonthSheet& month, const TextSink& out);

}  // namespace kq::report
