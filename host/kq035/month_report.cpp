#include "host/kq035/month_report.h"

#include <mysql.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <fmt/format.h>
#include <utility>

#include "data/datetime.h"
#include "data/stored_result.h"
#include "host/report_employees.h"
#include "host/text_encoding.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"
#include "report/sheet_builder.h"
#include "report/sheet_record.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

std::string employees_statement(const Connection& connection, const Period& period) {
  return report_employees_statement(connection.quote(datetime_to_text(period.start)),
                                    connection.quote(datetime_to_text(period.end + 1)));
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
  const StoredResult result(mysql_store_result(connection.get()));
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

std::vector<std::string> without_nul(const std::vector<std::string>& employees) {
  std::vector<std::string> kept;
  for (const std::string& employee : employees) {
    if (employee.find('\0') == std::string::npos) kept.push_back(employee);
  }
  return kept;
}

// A worker's own connection and engine, opened again after a chunk in which one of them failed.
class WorkerScorer {
 public:
  WorkerScorer(const MonthRequest& request, report::EngineKind kind) : request_(request), kind_(kind) {}

  // The scores of the employees; an id holding a NUL byte is not scored. `next`: the employees
  // this worker will be asked for next, when it knows them.
  std::vector<report::EmployeeScore> score(const std::vector<std::string>& employees,
                                           const std::vector<std::string>& next = {}) {
    std::vector<report::EmployeeScore> scores(employees.size());
    std::vector<std::string> scored_ids;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < employees.size(); ++i) {
      if (employees[i].find('\0') != std::string::npos) {
        scores[i].failure = nul_in_id;
        continue;
      }
      scored_ids.push_back(employees[i]);
      positions.push_back(i);
    }
    if (!scorer_) open();
    bool failed = false;
    scorer_->score(
        scored_ids,
        [&](std::size_t i, report::EmployeeScore&& score) {
          failed = failed || !score.ok;
          scores[positions[i]] = std::move(score);
        },
        without_nul(next));
    if (failed) {
      scorer_.reset();
      connection_.reset();
    }
    return scores;
  }

 private:
  void open() {
    connection_ = std::make_unique<Connection>(request_.target);
    scorer_ = std::make_unique<report::EmployeeScorer>(kind_, connection_->get(), connection_->handle(),
                                                       request_.operator_id, request_.period.start,
                                                       request_.period.end);
  }

  const MonthRequest& request_;
  report::EngineKind kind_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<report::EmployeeScorer> scorer_;
};

// In each worker of the snapshot engine: its own connection and snapshot; each task answers the
// sheets of a chunk of employees, one record each. A worker that cannot connect retires, and
// the others score its chunk.
WorkerSetup snapshot_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto scorer = std::make_shared<WorkerScorer>(request, report::EngineKind::snapshot);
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

// What differs between the two scores of one employee; "" when nothing does.
std::string difference_of(const report::EmployeeScore& by_module, const report::EmployeeScore& by_snapshot) {
  if (!by_module.ok) return "not compared: the module engine failed: " + to_utf8(by_module.failure);
  if (!by_snapshot.ok) return "not compared: the snapshot engine failed: " + to_utf8(by_snapshot.failure);
  const bool answer = by_module.answer != by_snapshot.answer;
  const bool findings = by_module.record.description() != by_snapshot.record.description();
  if (answer && findings) return "answer and explanation";
  if (answer) return "answer";
  return findings ? "explanation" : "";
}

// Both engines over one chunk in a worker: a line "number in the chunk, tab, what differs, tab,
// the module's answer, tab, the snapshot's answer" (visible UTF-8) for each employee that differs.
WorkerSetup verifying_worker(const MonthRequest& request, const std::vector<std::string>& employees) {
  return [&request, &employees]() -> TaskFunction {
    auto module = std::make_shared<WorkerScorer>(request, report::EngineKind::module);
    auto snapshot = std::make_shared<WorkerScorer>(request, report::EngineKind::snapshot);
    return [module, snapshot, &employees](std::size_t task) {
      const std::vector<std::string> chunk = chunk_of(employees, task);
      const std::vector<report::EmployeeScore> by_module = module->score(chunk);
      const std::vector<report::EmployeeScore> by_snapshot = snapshot->score(chunk);
      std::string lines;
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        const std::string what = difference_of(by_module[i], by_snapshot[i]);
        if (what.empty()) continue;
        lines += fmt::format("{}\t{}\t{}\t{}\n", i, report::visible(what), report::visible_gbk(by_module[i].answer),
                             report::visible_gbk(by_snapshot[i].answer));
      }
      return TaskResult{true, lines};
    };
  };
}

std::vector<std::string> requested_employees(const MonthRequest& request) {
  return request.employees.empty() ? list_employees(request.target, request.period) : in_report_order(request.employees);
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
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

std::vector<Difference> verify_every_employee(const MonthRequest& request) {
  const std::vector<std::string> employees = requested_employees(request);
  const std::size_t chunks = chunk_count(employees.size());
  ProgressBar bar(employees.size(), request.show_progress);
  std::vector<TaskResult> results(chunks);
  std::size_t compared = 0;
  run_in_workers(chunks, request.jobs, verifying_worker(request, employees), [](std::size_t) {},
                 [&](std::size_t chunk, const TaskResult& result) {
                   results[chunk] = result;
                   compared += chunk_of(employees, chunk).size();
                   bar.update(compared);
                 });
  bar.finish();
  std::vector<Difference> differences;
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    const std::vector<std::string> ids = chunk_of(employees, chunk);
    if (!results[chunk].ok) {
      for (const std::string& id : ids) differences.push_back({report::visible_gbk(id), "", "", "not compared: " + results[chunk].text});
      continue;
    }
    for (std::size_t at = 0; at < results[chunk].text.size();) {
      const std::size_t end = results[chunk].text.find('\n', at);
      const std::vector<std::string> fields = fields_of(results[chunk].text.substr(at, end - at));
      differences.push_back({report::visible_gbk(ids.at(std::stoul(fields.at(0)))), fields.at(2), fields.at(3), fields.at(1)});
      at = end + 1;
    }
  }
  return differences;
}

}  // namespace kq::tool
