// The month report's rows as an aligned table, as CSV (employee,answer,status) or as JSON.
#pragma once

#include <string>
#include <vector>

#include "host/kq035/month_report.h"

namespace kq::tool {

std::string month_table(const std::vector<MonthRow>& rows);
std::string month_csv(const std::vector<MonthRow>& rows);
std::string month_json(const std::vector<MonthRow>& rows);

// A CSV field, quoted when it holds a comma, a quote, a line break or edge spaces.
std::string csv_field(const std::string& text);

}  // namespace kq::tool
