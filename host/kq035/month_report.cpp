#include "host/kq035/month_report.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "data/text_encoding.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"
#include "report/employee_record.h"

namespace kq::tool {
namespace {

// In each worker: its own session of the request's engine; each task answers the records of its
// employees. A worker whose connection fails retires, and the others score its employees.
WorkerSetup recording_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto session = std::make_shared<WorkerSession>(request, request.engine);
    return [session, &request, &employees](std::size_t task) {
      const std::vector<std::string> ids = task_employees(employees, request.engine, task);
      // A single worker is handed the tasks in order: the next one is known.
      const std::vector<std::string> next =
          request.jobs == 1 ? task_employees(employees, request.engine, task + 1) : std::vector<std::string>{};
      std::vector<report::EmployeeScore> scores;
      try {
        scores = session->score(ids, next);
      } catch (const ToolError& no_connection) {
        return TaskResult{false, no_connection.what(), true};
      }
      std::string records;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // "" from a connection that has gone says nothing of the employee: another worker answers.
        if (scores[i].connection_lost) return TaskResult{false, to_utf8(scores[i].failure), true};
        report::append_record(records, ids[i], scores[i]);
      }
      return TaskResult{true, records};
    };
  };
}

// Hands the records on in the report's order: a result waits until every one before it is in.
class OrderedRecords {
 public:
  using Take = std::function<void(const report::EmployeeRecord& record)>;
  explicit OrderedRecords(Take take) : take_(std::move(take)) {}

  // The result of the employees from `first` on.
  void take(std::size_t first, std::vector<std::string> employees, const TaskResult& result) {
    waiting_.emplace(first, Waiting{std::move(employees), result});
    for (auto next = waiting_.find(next_); next != waiting_.end(); next = waiting_.find(next_)) {
      const std::string records = records_of(next->second.employees, next->second.result);
      std::string_view rest = records;
      while (const std::optional<report::EmployeeRecord> record = report::take_kept_record(rest)) take_(*record);
      next_ += next->second.employees.size();
      waiting_.erase(next);
    }
  }

 private:
  struct Waiting {
    std::vector<std::string> employees;
    TaskResult result;
  };
  Take take_;
  std::map<std::size_t, Waiting> waiting_;  // by the first employee's place
  std::size_t next_ = 0;
};

}  // namespace

std::string records_of(const std::vector<std::string>& employees, const TaskResult& result) {
  if (result.ok) {
    std::string_view rest = result.text;
    std::size_t read = 0;
    while (read < employees.size() && report::take_record(rest)) ++read;
    if (read == employees.size() && rest.empty()) return result.text;
  }
  const std::string why = result.ok ? "the worker's answer could not be read" : result.text;
  std::string records;
  for (const std::string& employee : employees) report::append_failed_record(records, employee, why);
  return records;
}

report::MonthSheet score_every_employee(const MonthRequest& request, const MonthListener& listener) {
  const std::vector<std::string> employees = requested_employees(request);
  if (listener.employees_listed) listener.employees_listed(employees.size());
  report::MonthSheet month({request.period.start, request.period.end});
  OrderedRecords ordered([&](const report::EmployeeRecord& record) {
    month.add(record);
    if (listener.employee_done) listener.employee_done(record.bytes);
  });
  const std::size_t tasks = task_count(employees.size(), request.engine);
  // The bar counts employees, whatever the size of a task.
  ProgressBar bar(employees.size(), request.show_progress);
  std::size_t scored = 0;
  run_in_workers(tasks, request.jobs, recording_worker(request, employees), [](std::size_t) {},
                 [&](std::size_t task, const TaskResult& result) {
                   std::vector<std::string> done = task_employees(employees, request.engine, task);
                   scored += done.size();
                   ordered.take(task * report::employees_at_once(request.engine), std::move(done), result);
                   bar.update(scored);
                 });
  bar.finish();
  return month;
}

}  // namespace kq::tool
