#include "host/kq035/month_report.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/text_encoding.h"
#include "host/kq035/month_workers.h"
#include "host/kq035/packed_ids.h"
#include "host/kq035/progress_bar.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/worker_pool.h"
#include "report/employee_record.h"

namespace kq::tool {
namespace {

// What a worker is asked: the month's list of employees, or the records of some employees.
enum class Ask : char { list = 'L', score = 'S' };

// For each worker, the chunks of standing employees it may score before the list is known.
constexpr std::size_t chunks_before_the_list = 2;

// The employees to score, and those the worker will be asked for next, to read ahead.
std::string score_input(const std::vector<std::string>& employees, const std::vector<std::string>& next) {
  std::string input(1, static_cast<char>(Ask::score));
  append_packed_ids(input, employees);
  append_packed_ids(input, next);
  return input;
}

TaskResult listing(const MonthRequest& request) {
  std::string ids;
  append_packed_ids(ids, listed_employees(request.target, request.period));
  return {true, ids};
}

TaskResult records_for(WorkerSession& session, const std::vector<std::string>& ids, const std::vector<std::string>& next) {
  std::vector<report::EmployeeScore> scores;
  try {
    scores = session.score(ids, next);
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
}

// In each worker: its own session of the request's engine; each task lists the month's
// employees or answers the records of its employees. A worker whose connection fails retires,
// and the others score its employees.
WorkerSetup recording_worker(const MonthRequest& request) {
  return [&request]() -> TaskFunction {
    auto session = std::make_shared<WorkerSession>(request, request.engine);
    return [session, &request](std::size_t, std::string_view input) {
      if (!input.empty() && input.front() == static_cast<char>(Ask::list)) return listing(request);
      input.remove_prefix(std::min<std::size_t>(input.size(), 1));
      const auto ids = take_packed_ids(input);
      const auto next = take_packed_ids(input);
      if (!ids || !next) return TaskResult{false, "the worker was handed a task it could not read"};
      return records_for(*session, *ids, *next);
    };
  };
}

// The month's tasks and the report's order. When the request names no employees, the first task
// lists them while the others score the employees of the standing assignments and exemptions
// (all but those with only punches): their records are held until the list tells each one's
// place (or that the report leaves it out); the workers score a few chunks each meanwhile, then
// wait. Then the tasks not yet handed out are made again from the employees not yet scored, in
// the list's order, so that the records come nearly in order and few wait. Each record is
// handed on in the report's order as soon as it and every one before it are in.
class MonthPlan {
 public:
  using Take = std::function<void(const report::EmployeeRecord& record)>;
  using Listed = std::function<void(std::size_t total)>;

  MonthPlan(const MonthRequest& request, Take take, Listed listed)
      : request_(request), take_(std::move(take)), listed_(std::move(listed)) {
    if (!request.employees.empty()) {
      know_list(in_report_order(request.employees));
      add_tasks(list_);
      return;
    }
    tasks_.push_back({true, {}});
    add_tasks(standing_employees(request.target));
    // Records scored before the list is known wait in memory: a few chunks for each worker.
    tasks_.resize(std::min(tasks_.size(), 1 + chunks_before_the_list * static_cast<std::size_t>(std::max(request.jobs, 1))));
  }

  std::size_t task_count() const { return tasks_.size(); }

  // The pool hands the tasks out in order, each when it asks for its input.
  std::string input(std::size_t task) {
    handed_ = std::max(handed_, task + 1);
    if (tasks_[task].lists) return std::string(1, static_cast<char>(Ask::list));
    // A single worker is handed the tasks in order: the next one is known.
    const bool next_known = request_.jobs == 1 && task + 1 < tasks_.size() && !tasks_[task + 1].lists;
    return score_input(tasks_[task].employees, next_known ? tasks_[task + 1].employees : std::vector<std::string>{});
  }

  void take(std::size_t task, const TaskResult& result) {
    if (tasks_[task].lists) return take_list(result);
    std::string records = records_of(tasks_[task].employees, result);
    if (known_) {
      place(records);
      hand_on();
    } else if (list_error_.empty()) {
      held_.push_back(std::move(records));
    }
  }

  // Throws when the employees could not be listed.
  void check_listed() const {
    if (!list_error_.empty()) throw ToolError(list_error_);
  }

  std::size_t placed() const noexcept { return placed_; }

 private:
  struct Task {
    bool lists = false;
    std::vector<std::string> employees;
  };

  void add_tasks(const std::vector<std::string>& employees) {
    const std::size_t size = report::employees_at_once(request_.engine);
    for (std::size_t first = 0; first < employees.size(); first += size) {
      const auto from = employees.begin() + static_cast<std::ptrdiff_t>(first);
      const auto to = employees.begin() + static_cast<std::ptrdiff_t>(std::min(first + size, employees.size()));
      tasks_.push_back({false, std::vector<std::string>(from, to)});
    }
  }

  void take_list(const TaskResult& result) {
    std::string_view packed = result.text;
    std::optional<std::vector<std::string>> list;
    if (result.ok) list = take_packed_ids(packed);
    if (!list || !packed.empty()) {
      list_error_ = result.ok ? "the worker's list of the employees could not be read" : result.text;
      held_.clear();
      return;
    }
    tasks_.resize(handed_);
    std::unordered_set<std::string_view> handed;
    for (const Task& task : tasks_) handed.insert(task.employees.begin(), task.employees.end());
    std::vector<std::string> rest;
    for (const std::string& employee : *list) {
      if (handed.count(employee) == 0) rest.push_back(employee);
    }
    know_list(std::move(*list));
    add_tasks(rest);
    for (std::string& records : held_) {
      place(records);
      std::string().swap(records);
    }
    held_.clear();
    hand_on();
  }

  void know_list(std::vector<std::string> list) {
    list_ = std::move(list);
    places_.reserve(list_.size());
    for (std::size_t i = 0; i < list_.size(); ++i) places_.emplace(list_[i], i);
    slots_.resize(list_.size());
    filled_.resize(list_.size());
    known_ = true;
    listed_(list_.size());
  }

  // Each record into its employee's place; one the list leaves out is dropped.
  void place(std::string_view records) {
    while (const std::optional<report::EmployeeRecord> record = report::take_kept_record(records)) {
      const auto found = places_.find(record->employee);
      if (found == places_.end() || filled_[found->second]) continue;
      slots_[found->second] = std::string(record->bytes);
      filled_[found->second] = true;
      ++placed_;
    }
  }

  void hand_on() {
    for (; next_ < slots_.size() && filled_[next_]; ++next_) {
      std::string_view bytes = slots_[next_];
      if (const std::optional<report::EmployeeRecord> record = report::take_kept_record(bytes)) take_(*record);
      std::string().swap(slots_[next_]);
    }
  }

  const MonthRequest& request_;
  Take take_;
  Listed listed_;
  bool known_ = false;  // the list, its places and slots are known
  std::vector<Task> tasks_;
  std::vector<std::string> held_;  // records of tasks done before the list was known
  std::string list_error_;
  std::vector<std::string> list_;
  std::unordered_map<std::string_view, std::size_t> places_;  // by employee: the place in the list
  std::vector<std::string> slots_;  // the records in their places, until handed on
  std::vector<bool> filled_;
  std::size_t next_ = 0, placed_ = 0;
  std::size_t handed_ = 0;  // the tasks handed out so far, all those before this number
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
  report::MonthSheet month({request.period.start, request.period.end});
  // The bar counts employees, whatever the size of a task, once their number is known.
  std::optional<ProgressBar> bar;
  MonthPlan plan(
      request,
      [&](const report::EmployeeRecord& record) {
        month.add(record);
        if (listener.employee_done) listener.employee_done(record.bytes);
      },
      [&](std::size_t total) {
        if (listener.employees_listed) listener.employees_listed(total);
        bar.emplace(total, request.show_progress);
      });
  const TaskFeed feed{[&plan] { return plan.task_count(); }, [&plan](std::size_t task) { return plan.input(task); }};
  run_in_workers(feed, request.jobs, recording_worker(request), [](std::size_t) {},
                 [&](std::size_t task, const TaskResult& result) {
                   plan.take(task, result);
                   if (listener.answer_taken) listener.answer_taken();
                   if (bar) bar->update(plan.placed());
                 });
  plan.check_listed();
  if (bar) bar->finish();
  return month;
}

}  // namespace kq::tool
