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

  // The pool hands the tasks out in order, each when it asks for its input, with the task that
  // the worker will be handed next, whose employees it may start to read.
  std::string input(std::size_t task, std::optional<std::size_t> next) {
    handed_ = std::max(handed_, std::max(task, next.value_or(0)) + 1);
    if (tasks_[task].lists) return std::string(1, static_cast<char>(Ask::list));
    const bool next_scores = next && !tasks_[*next].lists;
    return score_input(tasks_[task].employees, next_scores ? tasks_[*next].employees : std::vector<std::string>{});
  }

  void take(std::size_t task, TaskResult&& result) {
    if (tasks_[task].lists) return take_list(result);
    std::string records = records_of(tasks_[task].employees, std::move(result));
    if (known_) {
      place(std::move(records));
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

  // The records of a task, and how many of them wait to be handed on.
  struct Received {
    std::string bytes;
    std::size_t waiting = 0;
  };
  // A place in the list: its record once in, and the task's records whose bytes it reads.
  struct Slot {
    std::optional<report::EmployeeRecord> record;
    std::size_t received = 0;
  };

  // A chunk of employees a task; with several workers, the last chunk for each worker goes in
  // quarters, so that the workers that finish first take the last pieces and all end together.
  void add_tasks(const std::vector<std::string>& employees) {
    const std::size_t chunk = report::employees_at_once(request_.engine);
    const std::size_t workers = static_cast<std::size_t>(std::max(request_.jobs, 1));
    const std::size_t last_pieces = workers > 1 ? workers * chunk : 0;
    for (std::size_t first = 0; first < employees.size();) {
      const std::size_t left = employees.size() - first;
      const std::size_t size = std::min(left, left <= last_pieces ? std::max<std::size_t>(chunk / 4, 1) : chunk);
      const auto from = employees.begin() + static_cast<std::ptrdiff_t>(first);
      tasks_.push_back({false, std::vector<std::string>(from, from + static_cast<std::ptrdiff_t>(size))});
      first += size;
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
    for (std::string& records : held_) place(std::move(records));
    held_.clear();
    hand_on();
  }

  void know_list(std::vector<std::string> list) {
    list_ = std::move(list);
    places_.reserve(list_.size());
    for (std::size_t i = 0; i < list_.size(); ++i) places_.emplace(list_[i], i);
    slots_.resize(list_.size());
    known_ = true;
    listed_(list_.size());
  }

  // Each record into its employee's place, read where the task's bytes hold it (kept, not
  // copied, until their last record is handed on); one the list leaves out, or whose place is
  // taken, is dropped.
  void place(std::string records) {
    const std::size_t number = received_count_++;
    Received& kept = received_.emplace(number, Received{std::move(records), 0}).first->second;
    std::string_view rest = kept.bytes;
    while (const std::optional<report::EmployeeRecord> record = report::take_kept_record(rest)) {
      const auto found = places_.find(record->employee);
      if (found == places_.end() || found->second < next_ || slots_[found->second].record) continue;
      slots_[found->second] = {record, number};
      ++kept.waiting;
      ++placed_;
    }
    if (kept.waiting == 0) received_.erase(number);
  }

  void hand_on() {
    for (; next_ < slots_.size() && slots_[next_].record; ++next_) {
      Slot& slot = slots_[next_];
      take_(*slot.record);
      slot.record.reset();
      const auto kept = received_.find(slot.received);
      if (--kept->second.waiting == 0) received_.erase(kept);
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
  std::vector<Slot> slots_;  // the records in their places, until handed on
  std::unordered_map<std::size_t, Received> received_;  // by number: those with records not yet handed on
  std::size_t received_count_ = 0;
  std::size_t next_ = 0, placed_ = 0;
  std::size_t handed_ = 0;  // the tasks handed out so far, all those before this number
};

}  // namespace

std::string records_of(const std::vector<std::string>& employees, TaskResult&& result) {
  if (result.ok && report::holds_records(result.text, employees.size())) return std::move(result.text);
  const std::string why = result.ok ? "the worker's answer could not be read" : result.text;
  std::string records;
  for (const std::string& employee : employees) report::append_failed_record(records, employee, why);
  return records;
}

report::MonthSheet score_every_employee(const MonthRequest& request, const MonthListener& listener) {
  report::MonthSheet month({request.period.start, request.period.end}, listener.kept);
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
  const TaskFeed feed{[&plan] { return plan.task_count(); }, [&plan](std::size_t task, std::optional<std::size_t> next) { return plan.input(task, next); }};
  run_in_workers(feed, request.jobs, recording_worker(request), [](std::size_t) {},
                 [&](std::size_t task, TaskResult&& result) {
                   plan.take(task, std::move(result));
                   if (listener.answer_taken) listener.answer_taken();
                   if (bar) bar->update(plan.placed());
                 });
  plan.check_listed();
  if (bar) bar->finish();
  return month;
}

}  // namespace kq::tool
