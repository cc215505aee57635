#include "host/kq035/month_rows_as_computed.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "host/kq035/commands.h"
#include "report/sheet_json.h"
#include "report/sheet_text.h"

namespace kq::tool {
namespace {

void print_line(const std::string& line) {
  print(line + "\n");
  std::fflush(stdout);
}

std::string message(const char* kind, const nlohmann::json& value) {
  return nlohmann::json({{kind, value}}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

MonthListener rows_as_computed_listener() {
  return {[](std::size_t total) { print_line(message("total", total)); },
          [](const report::EmployeeSheet& sheet) { print_line("{\"row\":" + report::employee_json_line(sheet) + "}"); }};
}

std::string rows_as_computed_end(const report::MonthSheet& month) {
  return message("json", report::month_json(month)) + "\n" + message("csv", report::month_csv(month)) + "\n";
}

}  // namespace kq::tool
