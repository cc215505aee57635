#include "host/kq035/month_report.h"

#include <mysql.h>

#include <algorithm>
#include <memory>

#include "data/datetime.h"
#include "host/kq035/answer.h"
#include "host/text_encoding.h"
#include "host/kq035/module.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"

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

// The employees' ids in GBK, ordered as their UTF-8 forms sort.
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
  std::sort(employees.begin(), employees.end(),
            [](const std::string& a, const std::string& b) { return to_utf8(a) < to_utf8(b); });
  return employees;
}

// In each worker: its own connection and its own copy of the module.
WorkerSetup scoring_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto module = std::make_shared<Module>(request.module_path);
    auto connection = std::make_shared<Connection>(request.target);
    return [module, connection, &request, &employees](std::size_t task) {
      return TaskResult{true, module->score(connection->handle(), employees[task], request.operator_id,
                                            request.period.start, request.period.end)};
    };
  };
}

MonthRow row_of(const std::string& employee, const TaskResult& result) {
  if (!result.ok) return {to_utf8(employee), result.text, "failed"};
  const std::string answer = to_utf8(result.text);
  return {to_utf8(employee), answer, status_word(classify_answer(answer))};
}

}  // namespace

std::vector<MonthRow> score_every_employee(const MonthRequest& request) {
  const std::vector<std::string> employees = list_employees(request.target, request.period);
  ProgressBar bar(employees.size(), request.show_progress);
  const std::vector<TaskResult> results =
      run_in_workers(employees.size(), request.jobs, scoring_worker(request, employees),
                     [&bar](std::size_t done) { bar.update(done); });
  bar.finish();
  std::vector<MonthRow> rows;
  for (std::size_t i = 0; i < employees.size(); ++i) rows.push_back(row_of(employees[i], results[i]));
  return rows;
}

}  // namespace kq::tool
