#include "host/kq035/month_report.h"

#include <mysql.h>

#include <algorithm>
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
#include "report/sheet_json.h"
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

// In each worker: its own connection; each task answers the employee's sheet as JSON. A worker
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
      return TaskResult{true, report::employee_json_line(sheet)};
    };
  };
}

// A task of the snapshot engine is a chunk of employees, read together.
constexpr std::size_t chunk_size = report::SnapshotEngine::chunk_size;

std::size_t chunk_count(std::size_t employees) { return (employees + chunk_size - 1) / chunk_size; }

std::vector<std::string> chunk_of(const std::vector<std::string>& employees, std::size_t chunk) {
  const auto first = employees.begin() + static_cast<std::ptrdiff_t>(chunk * chunk_size);
  return {first, employees.begin() + static_cast<std::ptrdiff_t>(std::min(employees.size(), (chunk + 1) * chunk_size))};
}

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
// sheets of a chunk of employees, one JSON line each. A worker that cannot connect retires, and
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
      std::string lines;
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        lines += report::employee_json_line(report::scored_sheet(chunk[i], scores[i], sheet_period(request.period)));
        lines += '\n';
      }
      return TaskResult{true, lines};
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

// One result per employee of a chunk: the chunk's lines, or its failure for each of them.
std::vector<TaskResult> chunk_results(const TaskResult& chunk, std::size_t count) {
  std::vector<TaskResult> lines;
  for (std::size_t at = 0; chunk.ok && at < chunk.text.size();) {
    const std::size_t end = chunk.text.find('\n', at);
    lines.push_back({true, chunk.text.substr(at, end - at)});
    at = end == std::string::npos ? end : end + 1;
  }
  if (lines.size() != count) lines.assign(count, {false, chunk.ok ? "the worker's answer was cut" : chunk.text});
  return lines;
}

// One result per employee from the results of the chunks.
std::vector<TaskResult> per_employee(const std::vector<TaskResult>& chunks, const std::vector<std::string>& employees) {
  std::vector<TaskResult> results;
  for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
    const std::vector<TaskResult> lines = chunk_results(chunks[chunk], chunk_of(employees, chunk).size());
    results.insert(results.end(), lines.begin(), lines.end());
  }
  return results;
}

// Hands the sheets to the listener in order: a sheet waits until every one before it is done.
class OrderedSheets {
 public:
  OrderedSheets(const std::vector<std::string>& employees, const MonthRequest& request, const MonthListener& listener)
      : employees_(employees), request_(request), listener_(listener), results_(employees.size()) {}

  // The results of the employees from `first` on.
  void take(std::size_t first, const std::vector<TaskResult>& results) {
    for (std::size_t i = 0; i < results.size(); ++i) results_[first + i] = results[i];
    while (next_ < results_.size() && results_[next_]) {
      listener_.employee_done(sheet_of(employees_[next_], *results_[next_], request_.period));
      results_[next_++].reset();
    }
  }

 private:
  const std::vector<std::string>& employees_;
  const MonthRequest& request_;
  const MonthListener& listener_;
  std::vector<std::optional<TaskResult>> results_;
  std::size_t next_ = 0;
};

std::vector<TaskResult> scored_results(const MonthRequest& request, const std::vector<std::string>& employees,
                                       const MonthListener& listener) {
  const bool snapshot = request.engine == report::EngineKind::snapshot;
  const std::size_t tasks = snapshot ? chunk_count(employees.size()) : employees.size();
  OrderedSheets ordered(employees, request, listener);
  const ResultListener on_result = [&](std::size_t task, const TaskResult& result) {
    if (snapshot) return ordered.take(task * chunk_size, chunk_results(result, chunk_of(employees, task).size()));
    ordered.take(task, {result});
  };
  ProgressBar bar(tasks, request.show_progress);
  const std::vector<TaskResult> results =
      run_in_workers(tasks, request.jobs, snapshot ? snapshot_worker(request, employees) : scoring_worker(request, employees),
                     [&bar](std::size_t done) { bar.update(done); }, listener.employee_done ? on_result : ResultListener());
  bar.finish();
  return snapshot ? per_employee(results, employees) : results;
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
  const std::vector<TaskResult> results = scored_results(request, employees, listener);
  std::vector<report::EmployeeSheet> sheets;
  for (std::size_t i = 0; i < employees.size(); ++i) sheets.push_back(sheet_of(employees[i], results[i], request.period));
  return report::month_sheet(sheet_period(request.period), std::move(sheets));
}

std::vector<Difference> verify_every_employee(const MonthRequest& request) {
  const std::vector<std::string> employees = requested_employees(request);
  const std::size_t chunks = chunk_count(employees.size());
  ProgressBar bar(chunks, request.show_progress);
  const std::vector<TaskResult> results = run_in_workers(chunks, request.jobs, verifying_worker(request, employees),
                                                         [&bar](std::size_t done) { bar.update(done); });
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
