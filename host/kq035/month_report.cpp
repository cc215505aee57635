#include "host/kq035/month_report.h"

#include <mysql.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "data/datetime.h"
#include "host/text_encoding.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"
#include "report/sheet_builder.h"
#include "report/sheet_json.h"

namespace kq::tool {
namespace {

struct FreeResult {
  void operator()(MYSQL_RES* result) const noexcept { mysql_free_result(result); }
};

std::string employees_statement(const Connection& connection, const Period& period) {
  const std::string from = connection.quote(datetime_to_text(period.start));
  const std::string until = connection.quote(datetime_to_text(period.end + 1));
  return to_gbk(
      "SELECT DISTINCT `员工编号` FROM kqgl_pdyy"
      " UNION SELECT DISTINCT `员工编号` FROM kqgl_sxb WHERE `打卡时间` >= " + from + " AND `打卡时间` < " + until +
      " UNION SELECT DISTINCT `免签人员编号` FROM kqgl_mqry");
}

// Ordered as their UTF-8 forms sort, each once.
std::vector<std::string> in_report_order(std::vector<std::string> employees) {
  std::sort(employees.begin(), employees.end(),
            [](const std::string& a, const std::string& b) { return std::pair(to_utf8(a), a) < std::pair(to_utf8(b), b); });
  employees.erase(std::unique(employees.begin(), employees.end()), employees.end());
  return employees;
}

// The employees' ids in GBK.
std::vector<std::string> list_employees(const ConnectionTarget& target, const Period& period) {
  const Connection connection(target);
  const std::string statement = employees_statement(connection, period);
  if (mysql_real_query(connection.get(), statement.data(), statement.size()) != 0) {
    throw ToolError(std::string("cannot list the employees: ") + mysql_error(connection.get()));
  }
  const std::unique_ptr<MYSQL_RES, FreeResult> result(mysql_store_result(connection.get()));
  if (result == nullptr) throw ToolError(std::string("cannot list the employees: ") + mysql_error(connection.get()));
  std::vector<std::string> employees;
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    if (row[0] != nullptr && lengths[0] != 0) employees.emplace_back(row[0], lengths[0]);
  }
  return in_report_order(std::move(employees));
}

report::SheetPeriod sheet_period(const Period& period) { return {period.start, period.end}; }

// An id holding a NUL byte would reach the module cut short, as another employee's id.
constexpr const char* nul_in_id = "the id holds a NUL byte: not scored";

// In each worker: its own connection; each task answers the employee's sheet as JSON.
WorkerSetup scoring_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto connection = std::make_shared<Connection>(request.target);
    return [connection, &request, &employees](std::size_t task) {
      const std::string& employee = employees[task];
      if (employee.find('\0') != std::string::npos) return TaskResult{false, nul_in_id};
      const report::EmployeeSheet sheet =
          report::score_employee(connection->handle(), employee, request.operator_id, sheet_period(request.period));
      return TaskResult{true, report::employee_json_line(sheet)};
    };
  };
}

report::EmployeeSheet sheet_of(const std::string& employee, const TaskResult& result, const Period& period) {
  if (!result.ok) return report::failed_sheet(employee, sheet_period(period), result.text);
  try {
    return report::employee_of_json(nlohmann::ordered_json::parse(result.text));
  } catch (const nlohmann::json::exception&) {
    return report::failed_sheet(employee, sheet_period(period), "the worker's answer could not be read");
  }
}

}  // namespace

report::MonthSheet score_every_employee(const MonthRequest& request) {
  const std::vector<std::string> employees = request.employees.empty()
                                                 ? list_employees(request.target, request.period)
                                                 : in_report_order(request.employees);
  ProgressBar bar(employees.size(), request.show_progress);
  const std::vector<TaskResult> results =
      run_in_workers(employees.size(), request.jobs, scoring_worker(request, employees),
                     [&bar](std::size_t done) { bar.update(done); });
  bar.finish();
  std::vector<report::EmployeeSheet> sheets;
  for (std::size_t i = 0; i < employees.size(); ++i) sheets.push_back(sheet_of(employees[i], results[i], request.period));
  return report::month_sheet(sheet_period(request.period), std::move(sheets));
}

}  // namespace kq::tool
