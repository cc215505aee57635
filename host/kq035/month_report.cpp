#include "host/kq035/month_report.h"

#include <mysql.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "data/text_encoding.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"
#include "report/sheet_builder.h"
#include "report/sheet_record.h"

namespace kq::tool {
namespace {

report::SheetPeriod sheet_period(const Period& period) { return {period.start, period.end}; }

// The sheet as a worker hands it to the report.
std::string record_of(const report::EmployeeSheet& sheet) {
  std::string record;
  report::append_sheet_record(record, sheet);
  return record;
}

// In each worker: its own connection; each task answers the employee's sheet record. A worker
// whose connection fails retires, and the others score its employees.
WorkerSetup scoring_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto connection = std::make_shared<Connection>(request.target);
    return [connection, &request, &employees](std::size_t task) {
      const std::string& employee = employees[task];
      if (employee.find('\0') != std::string::npos) return TaskResult{false, nul_in_id};
      const report::EmployeeSheet sheet =
          report::score_employee(connection->handle(), employee, request.operator_id, sheet_period(request.period));
      const std::optional<std::string> failure = connection->failure();
      // "" from a connection that has gone says nothing of the employee: another worker answers.
      if (sheet.kind == report::AnswerKind::empty && mysql_ping(connection->get()) != 0) {
        return TaskResult{false, "the worker's connection was lost: " + to_utf8(mysql_error(connection->get())), true};
      }
      if (failure && sheet.answer.empty()) {
        return TaskResult{false, "the server did not complete a statement: " + to_utf8(*failure)};
      }
      return TaskResult{true, record_of(sheet)};
    };
  };
}

// A task of the snapshot engine is a chunk of employees, read together.
constexpr std::size_t chunk_size = report::SnapshotEngine::chunk_size;

using report::chunk_count;
using report::chunk_of;

// In each worker of the snapshot engine: its own connection and snapshot; each task answers the
// sheets of a chunk of employees, one record each. A worker that cannot connect retires, and
// the others score its chunk.
WorkerSetup snapshot_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto scorer = std::make_shared<WorkerSession>(request, report::EngineKind::snapshot);
    return [scorer, &request, &employees](std::size_t task) {
      const std::vector<std::string> chunk = chunk_of(employees, task);
      // A single worker is handed the chunks in order: the next one is known.
      const bool next_known = request.jobs == 1 && (task + 1) * chunk_size < employees.size();
      std::vector<report::EmployeeScore> scores;
      try {
        scores = scorer->score(chunk, next_known ? chunk_of(employees, task + 1) : std::vector<std::string>{});
      } catch (const ToolError& no_connection) {
        return TaskResult{false, no_connection.what(), true};
      }
      std::string records;
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        report::append_sheet_record(records, report::scored_sheet(chunk[i], scores[i], sheet_period(request.period)));
      }
      return TaskResult{true, records};
    };
  };
}

// The sheets of `employees` from a task's result: its records, or its failure for each of them.
std::vector<report::EmployeeSheet> sheets_of(const std::vector<std::string>& employees, const TaskResult& result,
                                             const Period& period) {
  std::vector<report::EmployeeSheet> sheets;
  std::string_view records = result.text;
  while (result.ok && sheets.size() < employees.size()) {
    std::optional<report::EmployeeSheet> sheet = report::take_sheet_record(records);
    if (!sheet) break;
    sheets.push_back(std::move(*sheet));
  }
  if (result.ok && sheets.size() == employees.size() && records.empty()) return sheets;
  sheets.clear();
  const std::string why = result.ok ? "the worker's answer could not be read" : result.text;
  for (const std::string& employee : employees) sheets.push_back(report::failed_sheet(employee, sheet_period(period), why));
  return sheets;
}

// Hands the sheets on in the report's order: a result waits until every one before it is in.
class OrderedSheets {
 public:
  using Take = std::function<void(const report::EmployeeSheet&)>;
  OrderedSheets(const Period& period, Take take) : period_(period), take_(std::move(take)) {}

  // The result of the employees from `first` on.
  void take(std::size_t first, std::vector<std::string> employees, const TaskResult& result) {
    waiting_.emplace(first, Waiting{std::move(employees), result});
    for (auto next = waiting_.find(next_); next != waiting_.end(); next = waiting_.find(next_)) {
      for (const report::EmployeeSheet& sheet : sheets_of(next->second.employees, next->second.result, period_)) {
        take_(sheet);
      }
      next_ += next->second.employees.size();
      waiting_.erase(next);
    }
  }

 private:
  struct Waiting {
    std::vector<std::string> employees;
    TaskResult result;
  };
  const Period& period_;
  Take take_;
  std::map<std::size_t, Waiting> waiting_;  // by the first employee's place
  std::size_t next_ = 0;
};

void score_into(const MonthRequest& request, const std::vector<std::string>& employees, OrderedSheets& ordered) {
  const bool snapshot = request.engine == report::EngineKind::snapshot;
  const std::size_t tasks = snapshot ? chunk_count(employees.size()) : employees.size();
  // The bar counts employees, whatever the size of a task.
  ProgressBar bar(employees.size(), request.show_progress);
  std::size_t scored = 0;
  const ResultListener on_result = [&](std::size_t task, const TaskResult& result) {
    std::vector<std::string> task_employees = snapshot ? chunk_of(employees, task) : std::vector<std::string>{employees[task]};
    scored += task_employees.size();
    ordered.take(snapshot ? task * chunk_size : task, std::move(task_employees), result);
    bar.update(scored);
  };
  run_in_workers(tasks, request.jobs, snapshot ? snapshot_worker(request, employees) : scoring_worker(request, employees),
                 [](std::size_t) {}, on_result);
  bar.finish();
}

}  // namespace

report::MonthSheet score_every_employee(const MonthRequest& request, const MonthListener& listener) {
  const std::vector<std::string> employees = requested_employees(request);
  if (listener.employees_listed) listener.employees_listed(employees.size());
  report::MonthSheet month = report::month_sheet(sheet_period(request.period));
  OrderedSheets ordered(request.period, [&](const report::EmployeeSheet& sheet) {
    month.add(sheet);
    if (listener.employee_done) listener.employee_done(sheet);
  });
  score_into(request, employees, ordered);
  return month;
}

}  // namespace kq::tool
