// The month sheet as JSON: `kq035 month --format json` prints an array with one employee's
// sheet per line, and the tool's workers hand their sheets to the report in the same form.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "report/month_sheet.h"

namespace kq::report {

nlohmann::ordered_json employee_json(const EmployeeSheet& sheet);
// Throws nlohmann::json::exception when the JSON is not an employee's sheet.
EmployeeSheet employee_of_json(const nlohmann::ordered_json& json);

// One line, always valid UTF-8.
std::string employee_json_line(const EmployeeSheet& sheet);

// "[", the employees one per line, "]".
std::string month_json(const MonthSheet& month);

}  // namespace kq::report
