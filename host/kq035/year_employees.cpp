#include "host/kq035/year_employees.h"

#include <mysql.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "data/datetime.h"
#include "data/query.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/tool_error.h"
#include "host/report_employees.h"

namespace kq::tool {
namespace {

// The rows of a statement, each as its fields (NULL as nothing).
std::vector<std::vector<std::optional<std::string>>> rows_of(const Connection& connection, const std::string& statement) {
  const std::optional<ResultSet> result = query(connection.get(), statement);
  if (!result || !result->has_result()) {
    throw ToolError(std::string("cannot list the employees: ") + mysql_error(connection.get()));
  }
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (const ResultRow& row : *result) {
    std::vector<std::optional<std::string>>& fields = rows.emplace_back();
    for (unsigned int column = 0; column < 3; ++column) {
      const std::optional<std::string_view> field = row.field(column);
      fields.push_back(field ? std::optional<std::string>(*field) : std::nullopt);
    }
  }
  return rows;
}

// Each month's list from the ids of the standing assignments and exemptions (listed in every
// month) and the ids punched in each month. Nothing when two ids that differ in their bytes are
// one id to the server's collation (the year lists fewer than the rows hold): which of them a
// month lists is then the server's to say.
std::optional<std::vector<std::vector<std::string>>> months_from_rows(const MonthRequest& request,
                                                                      const std::vector<Period>& months,
                                                                      const std::vector<std::string>& year) {
  const Connection connection(request.target);
  std::vector<std::string> bounds{connection.quote(datetime_to_text(months.front().start))};
  for (const Period& month : months) bounds.push_back(connection.quote(datetime_to_text(month.end + 1)));
  std::map<std::string, uint64_t> punched;  // by id: the months, bit k for month k
  std::set<std::string> standing, every;
  for (const auto& row : rows_of(connection, standing_employees_statement())) {
    if (row[0] && !row[0]->empty()) standing.insert(*row[0]);
  }
  for (const auto& row : rows_of(connection, punch_employees_by_period_statement(bounds))) {
    if (row[1] != "1") return std::nullopt;
    if (row[0] && !row[0]->empty()) punched[*row[0]] |= std::stoull(row[2].value_or("0"));
  }
  every = standing;
  for (const auto& [id, numbers] : punched) every.insert(id);
  if (every != std::set<std::string>(year.begin(), year.end())) return std::nullopt;
  std::vector<std::vector<std::string>> lists(months.size());
  for (std::size_t m = 0; m < months.size(); ++m) {
    std::vector<std::string> ids(standing.begin(), standing.end());
    for (const auto& [id, numbers] : punched) {
      if ((numbers >> m & 1) != 0 && standing.count(id) == 0) ids.push_back(id);
    }
    lists[m] = in_report_order(std::move(ids));
  }
  return lists;
}

}  // namespace

YearEmployees year_employees(const MonthRequest& request, const std::vector<Period>& months) {
  YearEmployees employees{requested_employees(request), {}};
  if (employees.year.empty() || months.empty()) return employees;
  if (auto lists = months_from_rows(request, months, employees.year)) {
    employees.months = std::move(*lists);
    return employees;
  }
  for (const Period& month : months) {
    MonthRequest month_request = request;
    month_request.period = month;
    employees.months.push_back(requested_employees(month_request));
  }
  return employees;
}

}  // namespace kq::tool
