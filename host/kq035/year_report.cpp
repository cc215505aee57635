#include "host/kq035/year_report.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "data/text_encoding.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"
#include "host/kq035/year_employees.h"
#include "report/employee_record.h"
#include "report/sheet_builder.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

constexpr std::size_t months_of_year = 12;

// One scoring run of the year: the id (GBK) scored in a month, and the row that shows it.
struct YearRun {
  std::string employee;
  std::size_t row, month;
};

// What every worker knows before it starts: the months and, task by task, the runs.
struct YearPlan {
  MonthRequest request;
  std::vector<Period> months;
  report::YearSheet sheet;
  // By row: the id that each month's report lists for the row, when it lists one.
  std::vector<std::array<std::optional<std::string>, months_of_year>> listed;
};

// The ids a task's worker scores (each once, in the order of its first row), with their months.
struct TaskRuns {
  std::vector<std::string> employees;
  std::vector<std::array<bool, months_of_year>> months;
  std::vector<YearRun> runs;  // as the worker answers them: employee by employee, month by month
};

std::size_t rows_per_task(const MonthRequest& request) {
  return report::employees_at_once(request.engine, months_of_year);
}

TaskRuns task_runs(const YearPlan& plan, std::size_t task) {
  TaskRuns task_runs;
  std::map<std::string, std::size_t> number_of;
  std::vector<std::array<std::size_t, months_of_year>> rows;
  const std::size_t first = task * rows_per_task(plan.request);
  const std::size_t last = std::min(plan.listed.size(), first + rows_per_task(plan.request));
  for (std::size_t row = first; row < last; ++row) {
    for (std::size_t month = 0; month < months_of_year; ++month) {
      const std::optional<std::string>& id = plan.listed[row][month];
      if (!id) continue;
      const auto [found, added] = number_of.emplace(*id, task_runs.employees.size());
      if (added) {
        task_runs.employees.push_back(*id);
        task_runs.months.emplace_back();
        rows.emplace_back();
      }
      task_runs.months[found->second][month] = true;
      rows[found->second][month] = row;
    }
  }
  for (std::size_t i = 0; i < task_runs.employees.size(); ++i) {
    for (std::size_t month = 0; month < months_of_year; ++month) {
      if (task_runs.months[i][month]) task_runs.runs.push_back({task_runs.employees[i], rows[i][month], month});
    }
  }
  return task_runs;
}

std::vector<std::string> run_employees(const TaskRuns& task) {
  std::vector<std::string> employees;
  for (const YearRun& run : task.runs) employees.push_back(run.employee);
  return employees;
}

// In each worker: its own snapshot of the year's twelve months; each task answers the records
// of its runs. A worker whose connection fails retires, and the others score its rows.
WorkerSetup year_worker(const YearPlan& plan) {
  return [&plan]() -> TaskFunction {
    auto session = std::make_shared<WorkerSession>(plan.request, plan.request.engine, plan.months);
    return [session, &plan](std::size_t task, std::string_view) {
      const TaskRuns runs = task_runs(plan, task);
      const std::vector<std::string> next =
          plan.request.jobs == 1 ? task_runs(plan, task + 1).employees : std::vector<std::string>{};
      std::vector<report::EmployeeScore> scores;
      try {
        scores = session->score_periods(
            runs.employees, [&runs](std::size_t i, std::size_t month) { return runs.months[i][month]; }, next);
      } catch (const ToolError& no_connection) {
        return TaskResult{false, no_connection.what(), true};
      }
      std::string records;
      for (std::size_t r = 0; r < runs.runs.size(); ++r) {
        if (scores[r].connection_lost) return TaskResult{false, to_utf8(scores[r].failure), true};
        report::append_record(records, runs.runs[r].employee, scores[r]);
      }
      return TaskResult{true, records};
    };
  };
}

// Each month's report lists its own employees, as a host scoring that month would; a month's
// employee fills the row of the year's employee of the same visible id (the first such row).
YearPlan year_plan(const MonthRequest& request, int year) {
  YearPlan plan{request, {}, {year, {}}, {}};
  for (std::size_t month = 0; month < months_of_year; ++month) {
    plan.months.push_back(month_period(report::month_name(year, static_cast<int>(month + 1))));
  }
  const YearEmployees employees = year_employees(request, plan.months);
  std::map<std::string, std::size_t> row_of;
  for (const std::string& employee : employees.year) {
    row_of.emplace(report::visible_gbk(employee), plan.sheet.rows.size());
    plan.sheet.rows.push_back({report::visible_gbk(employee), {}});
  }
  plan.listed.resize(plan.sheet.rows.size());
  for (std::size_t month = 0; month < employees.months.size(); ++month) {
    for (const std::string& employee : employees.months[month]) {
      const auto row = row_of.find(report::visible_gbk(employee));
      if (row != row_of.end()) plan.listed[row->second][month] = employee;
    }
  }
  return plan;
}

}  // namespace

ScoredYear score_year(const MonthRequest& request, int year) {
  YearPlan plan = year_plan(request, year);
  ScoredYear scored{std::move(plan.sheet), 0};
  if (plan.listed.empty()) return scored;
  const std::size_t tasks = (plan.listed.size() + rows_per_task(request) - 1) / rows_per_task(request);
  ProgressBar bar(plan.listed.size(), request.show_progress);
  std::size_t rows_done = 0;
  run_in_workers(tasks, request.jobs, year_worker(plan), [](std::size_t) {},
                 [&](std::size_t task, const TaskResult& result) {
                   const TaskRuns runs = task_runs(plan, task);
                   const std::string records = records_of(run_employees(runs), result);
                   std::string_view rest = records;
                   for (const YearRun& run : runs.runs) {
                     const std::optional<report::EmployeeRecord> record = report::take_kept_record(rest);
                     if (!record) break;
                     const Period& month = plan.months[run.month];
                     const report::EmployeeSheet sheet = report::sheet_of(*record, {month.start, month.end});
                     if (sheet.kind == report::AnswerKind::failed) ++scored.failed;
                     scored.sheet.take(run.row, static_cast<int>(run.month + 1), sheet);
                   }
                   rows_done = std::min(plan.listed.size(), rows_done + rows_per_task(request));
                   bar.update(rows_done);
                 });
  bar.finish();
  return scored;
}

}  // namespace kq::tool
