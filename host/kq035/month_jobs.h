// The web server's computations: each month (or free period) is scored once by a child run of
// this tool, which hands over each employee's JSON and CSV lines as they are done (the server
// puts them together into the month's documents, the rows being the JSON's lines); several
// requests share one computation, a few finished months are kept, and only a few are computed
// at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/kq035/child_runs.h"

#include "report/sheet_json.h"

namespace kq::tool {

struct ComputationSettings {
  std::vector<std::string> tool_arguments;  // the connection options, before the command
  std::vector<std::string> environment;     // NAME=VALUE added for the child
  std::chrono::seconds month_limit{300}, explain_limit{60};
  std::size_t months_at_once = 2, months_kept = 8, explanations_at_once = 4;
  int month_jobs = 0;  // worker processes of one month; 0: the number of cores
  std::string engine = "snapshot";  // --engine of the months and explanations
  std::shared_ptr<ChildRuns> children = std::make_shared<ChildRuns>();
};

// The period as the child's --from and --to take it.
struct PeriodDates {
  std::string from, to;  // YYYY-MM-DD
  auto operator<=>(const PeriodDates&) const = default;
};

// Too many computations already: the request may be repeated later.
class ServerBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MonthJob {
 public:
  struct Progress {
    std::optional<std::size_t> total;  // once the employees are listed
    std::vector<std::string> warnings; // what the computation warned of
    std::vector<std::string> rows;     // each row's JSON text, from the asked index on
    bool finished = false;
    std::string error;                 // when the computation failed
  };
  struct Documents {
    bool finished = false;
    std::string error;
    // What kq035 month prints, once the month is whole: shared, never changed again.
    std::shared_ptr<const std::string> json, csv;
  };

  // `data_version`: the version of the data as the computation starts. `released`: months that
  // this one replaces, let go once its child has started (freeing a month's documents holds the
  // process's memory map for milliseconds, which starting a child would wait for).
  MonthJob(const ComputationSettings& settings, PeriodDates period, std::string data_version,
           std::vector<std::shared_ptr<MonthJob>> released = {});
  ~MonthJob();
  MonthJob(const MonthJob&) = delete;
  MonthJob& operator=(const MonthJob&) = delete;

  // Waits until there are rows beyond the first `known`, the job has finished, or the deadline.
  Progress rows_after(std::size_t known, std::chrono::steady_clock::time_point deadline);
  // Waits until the job has finished or the deadline.
  Documents documents(std::chrono::steady_clock::time_point deadline);

  bool finished() const;
  bool failed() const;
  void cancel();
  const std::string& data_version() const noexcept { return data_version_; }
  // When the computation started, as seconds since 1970 (UTC).
  std::int64_t started_at() const noexcept { return started_at_; }

 private:
  void compute(const ComputationSettings& settings);
  void take_row(std::string_view json_line, std::string_view csv_line);
  void make_room(std::size_t first_row_size);

  // Where a row lies in the month's JSON.
  struct RowPlace {
    std::size_t at, size;
  };

  PeriodDates period_;
  std::string data_version_;
  std::int64_t started_at_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::size_t> total_;
  std::vector<std::string> warnings_;
  // The documents as far as the rows have come, written with the lock held.
  std::shared_ptr<std::string> json_ = std::make_shared<std::string>(), csv_ = std::make_shared<std::string>();
  report::MonthJsonWriter json_writer_{[this](std::string_view text) { *json_ += text; }};
  std::vector<RowPlace> rows_;
  std::string error_;
  bool finished_ = false, cancelled_ = false;
  class ToolProcess* process_ = nullptr;  // while the child runs
  std::vector<std::shared_ptr<MonthJob>> released_;  // the computation's own thread lets them go
  std::thread thread_;
};

class MonthJobs {
 public:
  explicit MonthJobs(ComputationSettings settings) : settings_(std::move(settings)) {}
  ~MonthJobs();
  MonthJobs(const MonthJobs&) = delete;
  MonthJobs& operator=(const MonthJobs&) = delete;

  // The period's computation: a running one, a kept one computed from data of the same version,
  // or a new one (ServerBusy when too many run). `again`: a kept one is not taken.
  std::shared_ptr<MonthJob> month(const PeriodDates& period, const std::string& data_version, bool again = false);

  const ComputationSettings& settings() const noexcept { return settings_; }

 private:
  // The oldest finished months beyond the number kept, with room for one more.
  void forget_old_months(std::vector<std::shared_ptr<MonthJob>>& forgotten);

  ComputationSettings settings_;
  std::mutex mutex_;
  std::map<PeriodDates, std::shared_ptr<MonthJob>> jobs_;
  std::vector<PeriodDates> order_;  // oldest first
};

// The bytes of `kq035 month --format xlsx` for the period; throws ServerBusy when too many run,
// ToolError with the tool's message when it fails.
std::string workbook_in_child(const ComputationSettings& settings, const PeriodDates& period);

// What `kq035 year --format json` prints for the year; throws as workbook_in_child does.
std::string year_in_child(const ComputationSettings& settings, int year);

// What `kq035 explain --format json` prints for the employee (its key: report/employee_key.h)
// and period; throws ServerBusy when too many run, ToolError with the tool's message when it fails.
std::string explain_in_child(const ComputationSettings& settings, const std::string& key,
                             const PeriodDates& period);

}  // namespace kq::tool
