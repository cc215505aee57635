#include "host/kq035/year_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/text_encoding.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/packed_ids.h"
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
using MonthSet = std::array<bool, months_of_year>;

// What a worker is asked: the year's and each month's employees, or the records of some runs.
enum class Ask : char { list = 'L', score = 'S' };

// For each worker, the tasks of standing employees it may score before the lists are known.
constexpr std::size_t tasks_before_the_lists = 2;

// The runs of a task: each employee (GBK) once, with the months it is scored in; the worker
// answers them employee by employee, each one's months in order.
struct TaskRuns {
  std::vector<std::string> employees;
  std::vector<MonthSet> months;
};

std::size_t rows_per_task(const MonthRequest& request) {
  return report::employees_at_once(request.engine, months_of_year);
}

std::string score_input(const TaskRuns& runs, const std::vector<std::string>& next) {
  std::string input(1, static_cast<char>(Ask::score));
  append_packed_ids(input, runs.employees);
  for (const MonthSet& months : runs.months) {
    for (const bool scored : months) input += scored ? '1' : '0';
  }
  append_packed_ids(input, next);
  return input;
}

std::optional<TaskRuns> take_score_input(std::string_view& input, std::vector<std::string>& next) {
  TaskRuns runs;
  auto employees = take_packed_ids(input);
  if (!employees || input.size() < employees->size() * months_of_year) return std::nullopt;
  runs.employees = std::move(*employees);
  for (std::size_t i = 0; i < runs.employees.size(); ++i) {
    MonthSet& months = runs.months.emplace_back();
    for (std::size_t month = 0; month < months_of_year; ++month) months[month] = input[month] == '1';
    input.remove_prefix(months_of_year);
  }
  auto following = take_packed_ids(input);
  if (!following || !input.empty()) return std::nullopt;
  next = std::move(*following);
  return runs;
}

TaskResult listing(const MonthRequest& request, const std::vector<Period>& months) {
  const YearEmployees employees = year_employees(request, months);
  std::string packed;
  append_packed_ids(packed, employees.year);
  for (const std::vector<std::string>& month : employees.months) append_packed_ids(packed, month);
  return {true, packed};
}

std::optional<YearEmployees> take_listing(const TaskResult& result, std::size_t months) {
  if (!result.ok) return std::nullopt;
  std::string_view packed = result.text;
  YearEmployees employees;
  auto year = take_packed_ids(packed);
  if (!year) return std::nullopt;
  employees.year = std::move(*year);
  // A year without employees lists no month.
  while (!packed.empty() && employees.months.size() < months) {
    auto month = take_packed_ids(packed);
    if (!month) return std::nullopt;
    employees.months.push_back(std::move(*month));
  }
  if (!packed.empty()) return std::nullopt;
  return employees;
}

TaskResult records_for(WorkerSession& session, const TaskRuns& runs, const std::vector<std::string>& next) {
  std::vector<report::EmployeeScore> scores;
  try {
    scores = session.score_periods(
        runs.employees, [&runs](std::size_t i, std::size_t month) { return runs.months[i][month]; }, next);
  } catch (const ToolError& no_connection) {
    return TaskResult{false, no_connection.what(), true};
  }
  std::string records;
  std::size_t r = 0;
  for (std::size_t i = 0; i < runs.employees.size(); ++i) {
    for (const bool scored : runs.months[i]) {
      if (!scored) continue;
      if (scores[r].connection_lost) return TaskResult{false, to_utf8(scores[r].failure), true};
      report::append_record(records, runs.employees[i], scores[r++]);
    }
  }
  return TaskResult{true, records};
}

// In each worker: its own snapshot of the year's twelve months; each task lists the year's
// employees or answers the records of its runs. A worker whose connection fails retires, and
// the others score its rows.
WorkerSetup year_worker(const MonthRequest& request, const std::vector<Period>& months) {
  return [&request, &months]() -> TaskFunction {
    auto session = std::make_shared<WorkerSession>(request, request.engine, months);
    return [session, &request, &months](std::size_t, std::string_view input) {
      if (!input.empty() && input.front() == static_cast<char>(Ask::list)) return listing(request, months);
      input.remove_prefix(std::min<std::size_t>(input.size(), 1));
      std::vector<std::string> next;
      const std::optional<TaskRuns> runs = take_score_input(input, next);
      if (!runs) return TaskResult{false, "the worker was handed a task it could not read"};
      return records_for(*session, *runs, next);
    };
  };
}

// The year's tasks and its sheet. The first task lists the year's and each month's employees
// while the others score employees of the standing assignments and exemptions in every month
// (each month's report lists them, but for the server's collation taking two of them for one),
// a few tasks for each worker; their answers are held until the lists tell each one's row, or
// that no month's report lists it. Then tasks for the runs not yet scored follow, row by row. Each month's report
// lists its own employees, as a host scoring that month would; a month's employee fills the row
// of the year's employee of the same visible id (the first such row).
class YearTasks {
 public:
  YearTasks(const MonthRequest& request, int year, std::vector<Period> months)
      : request_(request), months_(std::move(months)), sheet_{year, {}} {
    tasks_.push_back({true, {}});
    if (!request.employees.empty()) return;
    const std::vector<std::string> standing = standing_employees(request.target);
    const std::size_t size = rows_per_task(request);
    // Answers scored before the lists are known wait in memory: a few tasks for each worker.
    const std::size_t ahead = tasks_before_the_lists * static_cast<std::size_t>(std::max(request.jobs, 1));
    for (std::size_t first = 0; first < standing.size() && tasks_.size() <= ahead; first += size) {
      TaskRuns runs;
      for (std::size_t i = first; i < std::min(standing.size(), first + size); ++i) {
        runs.employees.push_back(standing[i]);
        runs.months.emplace_back();
        runs.months.back().fill(true);
      }
      tasks_.push_back({false, std::move(runs)});
    }
  }

  const std::vector<Period>& months() const noexcept { return months_; }
  std::size_t task_count() const noexcept { return tasks_.size(); }

  // The pool hands the tasks out in order, each when it asks for its input, with the task that
  // the worker will be handed next, whose employees it may start to read.
  std::string input(std::size_t task, std::optional<std::size_t> next) {
    handed_ = std::max(handed_, std::max(task, next.value_or(0)) + 1);
    if (tasks_[task].lists) return std::string(1, static_cast<char>(Ask::list));
    const bool next_scores = next && !tasks_[*next].lists;
    return score_input(tasks_[task].runs, next_scores ? tasks_[*next].runs.employees : std::vector<std::string>{});
  }

  void take(std::size_t task, TaskResult&& result) {
    if (tasks_[task].lists) return take_lists(result);
    if (!known_) {
      if (list_error_.empty()) held_.emplace_back(task, std::move(result));
      return;
    }
    place(tasks_[task].runs, std::move(result));
  }

  // The sheet, once every task is done; throws when the employees could not be listed.
  ScoredYear scored() {
    if (!list_error_.empty()) throw ToolError(list_error_);
    return {std::move(sheet_), failed_};
  }

  std::size_t rows() const noexcept { return sheet_.rows.size(); }
  std::size_t rows_done() const noexcept { return rows_done_; }
  bool known() const noexcept { return known_; }

 private:
  struct Task {
    bool lists = false;
    TaskRuns runs;
  };

  void take_lists(const TaskResult& result) {
    const std::optional<YearEmployees> employees = take_listing(result, months_.size());
    if (!employees) {
      list_error_ = result.ok ? "the worker's list of the employees could not be read" : result.text;
      held_.clear();
      return;
    }
    know_rows(*employees);
    // The tasks not yet handed out are made again from the runs that no handed task answers.
    tasks_.resize(handed_);
    for (const Task& task : tasks_) answered_.insert(task.runs.employees.begin(), task.runs.employees.end());
    add_tasks_for_the_rest();
    for (auto& [task, held] : held_) place(tasks_[task].runs, std::move(held));
    held_.clear();
  }

  void know_rows(const YearEmployees& employees) {
    std::map<std::string, std::size_t> row_of;
    for (const std::string& employee : employees.year) {
      row_of.emplace(report::visible_gbk(employee), sheet_.rows.size());
      sheet_.rows.push_back({report::visible_gbk(employee), {}});
    }
    listed_.resize(sheet_.rows.size());
    for (std::size_t month = 0; month < employees.months.size(); ++month) {
      for (const std::string& employee : employees.months[month]) {
        const auto row = row_of.find(report::visible_gbk(employee));
        if (row != row_of.end()) listed_[row->second][month] = employee;
      }
    }
    taken_.resize(listed_.size());
    left_.resize(listed_.size());
    for (std::size_t row = 0; row < listed_.size(); ++row) {
      for (const auto& id : listed_[row]) {
        if (!id) continue;
        row_by_id_.emplace(*id, row);
        ++left_[row];
      }
      if (left_[row] == 0) ++rows_done_;
    }
    known_ = true;
  }

  // The runs that no handed task answers, rows_per_task rows a task.
  void add_tasks_for_the_rest() {
    TaskRuns runs;
    std::map<std::string, std::size_t> number_of;
    std::size_t rows_in_task = 0;
    for (std::size_t row = 0; row < listed_.size(); ++row) {
      bool any = false;
      for (std::size_t month = 0; month < months_of_year; ++month) {
        const std::optional<std::string>& id = listed_[row][month];
        if (!id || answered_.count(*id) != 0) continue;
        const auto [found, added] = number_of.emplace(*id, runs.employees.size());
        if (added) {
          runs.employees.push_back(*id);
          runs.months.emplace_back();
        }
        runs.months[found->second][month] = true;
        any = true;
      }
      if (any && ++rows_in_task == rows_per_task(request_)) {
        tasks_.push_back({false, std::move(runs)});
        runs = {};
        number_of.clear();
        rows_in_task = 0;
      }
    }
    if (!runs.employees.empty()) tasks_.push_back({false, std::move(runs)});
  }

  // Each run's answer into the row whose month lists its employee; others are dropped.
  void place(const TaskRuns& runs, TaskResult&& result) {
    std::vector<std::string> run_employees;
    for (std::size_t i = 0; i < runs.employees.size(); ++i) {
      run_employees.insert(run_employees.end(), std::count(runs.months[i].begin(), runs.months[i].end(), true),
                           runs.employees[i]);
    }
    const std::string records = records_of(run_employees, std::move(result));
    std::string_view rest = records;
    for (std::size_t i = 0; i < runs.employees.size(); ++i) {
      const auto found = row_by_id_.find(runs.employees[i]);
      for (std::size_t month = 0; month < months_of_year; ++month) {
        if (!runs.months[i][month]) continue;
        const std::optional<report::EmployeeRecord> record = report::take_kept_record(rest);
        if (!record) return;
        if (found == row_by_id_.end()) continue;
        const std::size_t row = found->second;
        if (listed_[row][month] != runs.employees[i] || taken_[row][month]) continue;
        const Period& period = months_[month];
        // The year shows each month's answer and counts only.
        const report::EmployeeSheet sheet =
            report::sheet_of(*record, {period.start, period.end}, report::SheetParts::counts);
        if (sheet.kind == report::AnswerKind::failed) ++failed_;
        sheet_.take(row, static_cast<int>(month + 1), sheet);
        taken_[row][month] = true;
        if (--left_[row] == 0) ++rows_done_;
      }
    }
  }

  const MonthRequest& request_;
  std::vector<Period> months_;
  std::vector<Task> tasks_;
  std::size_t handed_ = 0;  // the tasks handed out so far, all those before this number
  std::unordered_set<std::string> answered_;  // the employees of those tasks, in every month
  std::vector<std::pair<std::size_t, TaskResult>> held_;  // answers before the lists were known
  std::string list_error_;
  bool known_ = false;
  report::YearSheet sheet_;
  // By row: the id that each month's report lists for the row, when it lists one.
  std::vector<std::array<std::optional<std::string>, months_of_year>> listed_;
  std::unordered_map<std::string, std::size_t> row_by_id_;
  std::vector<MonthSet> taken_;
  std::vector<std::size_t> left_;  // by row: the runs not yet taken
  std::size_t rows_done_ = 0, failed_ = 0;
};

std::vector<Period> months_of(int year) {
  std::vector<Period> months;
  for (std::size_t month = 0; month < months_of_year; ++month) {
    months.push_back(month_period(report::month_name(year, static_cast<int>(month + 1))));
  }
  return months;
}

}  // namespace

ScoredYear score_year(const MonthRequest& request, int year) {
  YearTasks tasks(request, year, months_of(year));
  std::optional<ProgressBar> bar;
  const TaskFeed feed{[&tasks] { return tasks.task_count(); }, [&tasks](std::size_t task, std::optional<std::size_t> next) { return tasks.input(task, next); }};
  run_in_workers(feed, request.jobs, year_worker(request, tasks.months()), [](std::size_t) {},
                 [&](std::size_t task, TaskResult&& result) {
                   tasks.take(task, std::move(result));
                   if (!tasks.known()) return;
                   if (!bar) bar.emplace(tasks.rows(), request.show_progress);
                   bar->update(tasks.rows_done());
                 });
  if (bar) bar->finish();
  return tasks.scored();
}

}  // namespace kq::tool
