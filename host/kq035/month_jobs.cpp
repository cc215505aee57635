#include "host/kq035/month_jobs.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "host/kq035/month_row_stream.h"
#include "host/kq035/tool_error.h"
#include "host/kq035/tool_process.h"
#include "report/sheet_text.h"

namespace kq::tool {
namespace {

std::vector<std::string> with_command(const ComputationSettings& settings, std::vector<std::string> command) {
  std::vector<std::string> arguments = settings.tool_arguments;
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

std::string ending_message(const ToolRunEnd& end, std::chrono::seconds limit, const char* what) {
  if (end.timed_out) return fmt::format("{} took longer than {} s and was stopped", what, limit.count());
  if (end.cancelled) return fmt::format("{} was stopped", what);
  if (!end.error_line.empty()) return end.error_line;
  return fmt::format("{} ended with status {}", what, end.status);
}

// Counts the computations of one kind that run at once, refusing beyond the bound.
class Admission {
 public:
  Admission(std::atomic<std::size_t>& running, std::size_t bound, const char* what) : running_(running) {
    if (running_.fetch_add(1) >= bound) {
      running_.fetch_sub(1);
      throw ServerBusy(fmt::format("already computing {} {} at once: try again shortly", bound, what));
    }
  }
  ~Admission() { running_.fetch_sub(1); }
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;

 private:
  std::atomic<std::size_t>& running_;
};

std::atomic<std::size_t> explanations_running{0}, workbooks_running{0};

// A new empty file of the temporary folder, named to end in .xlsx, removed with its owner.
class TemporaryWorkbook {
 public:
  TemporaryWorkbook() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/kq035-XXXXXX.xlsx";
    const int descriptor = mkstemps(name.data(), 5);
    if (descriptor < 0) throw ToolError("cannot make a temporary file for the workbook: " + std::string(std::strerror(errno)));
    ::close(descriptor);
    path_ = name;
  }
  ~TemporaryWorkbook() { std::remove(path_.c_str()); }
  TemporaryWorkbook(const TemporaryWorkbook&) = delete;
  TemporaryWorkbook& operator=(const TemporaryWorkbook&) = delete;

  const std::string& path() const noexcept { return path_; }
  std::string bytes() const {
    std::ifstream file(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
};

}  // namespace

MonthJob::MonthJob(const ComputationSettings& settings, PeriodDates period, std::string data_version,
                   std::vector<std::shared_ptr<MonthJob>> released)
    : period_(std::move(period)),
      data_version_(std::move(data_version)),
      started_at_(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()),
      released_(std::move(released)) {
  // The CSV's header line, written first as kq035 month writes it.
  report::MonthCsvWriter({}, [this](std::string_view text) { *csv_ += text; });
  thread_ = std::thread([this, settings] { compute(settings); });
}

MonthJob::~MonthJob() {
  cancel();
  if (thread_.joinable()) thread_.join();
}

void MonthJob::cancel() {
  const std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (process_ != nullptr) process_->cancel();
}

// The documents are put together as the rows come, while the child still scores the rest, so
// that the month is ready as soon as its last row is in.
void MonthJob::compute(const ComputationSettings& settings) {
  std::string error;
  try {
    RowStreamReader stream({[this](std::size_t total) {
                              total_ = total;
                              rows_.reserve(total);
                            },
                            [this](std::string_view json_line, std::string_view csv_line) { take_row(json_line, csv_line); },
                            [this](std::string_view warning) { warnings_.emplace_back(warning); }});
    std::vector<std::string> command{"month",    "--from", period_.from,    "--to", period_.to,
                                     "--engine", settings.engine, "--row-stream"};
    if (settings.month_jobs > 0) command.insert(command.end(), {"--jobs", std::to_string(settings.month_jobs)});
    ToolProcess process(with_command(settings, command), settings.environment);
    released_.clear();
    const ChildRuns::Entry known(*settings.children, process);
    {
      const std::lock_guard lock(mutex_);
      if (cancelled_) process.cancel();
      process_ = &process;
    }
    // Each piece of the child's output at once: those waiting are woken once for all its rows.
    const ToolRunEnd end = process.run(
        [this, &stream](std::string_view bytes) {
          const std::lock_guard lock(mutex_);
          stream.take(bytes);
          changed_.notify_all();
        },
        std::chrono::steady_clock::now() + settings.month_limit);
    const std::lock_guard lock(mutex_);
    process_ = nullptr;
    if (!stream.ended() || end.timed_out || end.cancelled) {
      error = ending_message(end, settings.month_limit, "the month");
    } else {
      json_writer_.finish();
    }
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  released_.clear();
  const std::lock_guard lock(mutex_);
  error_ = error;
  finished_ = true;
  changed_.notify_all();
}

// With the lock held.
void MonthJob::take_row(std::string_view json_line, std::string_view csv_line) {
  if (rows_.empty()) make_room(json_line.size());
  json_writer_.add(json_line);
  rows_.push_back({json_->size() - json_line.size(), json_line.size()});
  *csv_ += csv_line;
}

// Room for the whole month's JSON from its first row: that row's size for every employee, twice
// over (what is not written takes no memory), so that the JSON is not copied as it grows. Without
// the room it grows as it goes.
void MonthJob::make_room(std::size_t first_row_size) {
  constexpr std::size_t most = std::size_t{1} << 32;
  if (!total_) return;
  try {
    json_->reserve(std::min(most, *total_ * (first_row_size + 2) * 2));
  } catch (const std::bad_alloc&) {
  }
}

MonthJob::Progress MonthJob::rows_after(std::size_t known, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return finished_ || rows_.size() > known; });
  Progress progress{total_, warnings_, {}, finished_, error_};
  for (std::size_t row = known; row < rows_.size(); ++row) progress.rows.emplace_back(*json_, rows_[row].at, rows_[row].size);
  return progress;
}

MonthJob::Documents MonthJob::documents(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return finished_; });
  if (!finished_) return {false, "", nullptr, nullptr};
  if (!error_.empty()) return {true, error_, nullptr, nullptr};
  return {true, "", json_, csv_};
}

bool MonthJob::finished() const {
  const std::lock_guard lock(mutex_);
  return finished_;
}

bool MonthJob::failed() const {
  const std::lock_guard lock(mutex_);
  return finished_ && !error_.empty();
}

MonthJobs::~MonthJobs() {
  const std::lock_guard lock(mutex_);
  for (auto& [period, job] : jobs_) job->cancel();
}

std::shared_ptr<MonthJob> MonthJobs::month(const PeriodDates& period, const std::string& data_version, bool again) {
  const std::lock_guard lock(mutex_);
  const auto found = jobs_.find(period);
  if (found != jobs_.end() && !found->second->finished()) return found->second;
  if (found != jobs_.end() && !found->second->failed() && !again && found->second->data_version() == data_version) {
    return found->second;
  }
  const auto running = std::count_if(jobs_.begin(), jobs_.end(), [](const auto& entry) { return !entry.second->finished(); });
  if (static_cast<std::size_t>(running) >= settings_.months_at_once) {
    throw ServerBusy(fmt::format("already computing {} months at once: try again when one is done", running));
  }
  std::vector<std::shared_ptr<MonthJob>> released;
  if (found != jobs_.end()) {
    released.push_back(std::move(found->second));
    jobs_.erase(found);
    order_.erase(std::find(order_.begin(), order_.end(), period));
  }
  forget_old_months(released);
  auto job = std::make_shared<MonthJob>(settings_, period, data_version, std::move(released));
  jobs_.emplace(period, job);
  order_.push_back(period);
  return job;
}

// Beyond the number kept, the oldest finished months go (a request still reading one keeps it).
void MonthJobs::forget_old_months(std::vector<std::shared_ptr<MonthJob>>& forgotten) {
  for (auto at = order_.begin(); jobs_.size() >= settings_.months_kept && at != order_.end();) {
    const auto job = jobs_.find(*at);
    if (job->second->finished()) {
      forgotten.push_back(std::move(job->second));
      jobs_.erase(job);
      at = order_.erase(at);
    } else {
      ++at;
    }
  }
}

std::string workbook_in_child(const ComputationSettings& settings, const PeriodDates& period) {
  const Admission admission(workbooks_running, settings.months_at_once, "workbooks");
  const TemporaryWorkbook workbook;
  std::vector<std::string> command{"month", "--from", period.from, "--to", period.to, "--engine", settings.engine,
                                   "--format", "xlsx", "--output", workbook.path()};
  if (settings.month_jobs > 0) command.insert(command.end(), {"--jobs", std::to_string(settings.month_jobs)});
  ToolProcess process(with_command(settings, command), settings.environment);
  const ChildRuns::Entry known(*settings.children, process);
  const ToolRunEnd end = process.run([](std::string_view) {}, std::chrono::steady_clock::now() + settings.month_limit);
  std::string bytes = workbook.bytes();
  // Status 1 with a workbook: some employees could not be scored, and the workbook says so.
  const bool written = !end.timed_out && !end.cancelled && (end.status == 0 || end.status == 1) &&
                       bytes.rfind("PK", 0) == 0;
  if (!written) throw ToolError(ending_message(end, settings.month_limit, "the workbook"));
  return bytes;
}

std::string year_in_child(const ComputationSettings& settings, int year) {
  const Admission admission(workbooks_running, settings.months_at_once, "years");
  std::vector<std::string> command{"year", "--year", std::to_string(year), "--engine", settings.engine, "--format", "json"};
  if (settings.month_jobs > 0) command.insert(command.end(), {"--jobs", std::to_string(settings.month_jobs)});
  ToolProcess process(with_command(settings, command), settings.environment);
  const ChildRuns::Entry known(*settings.children, process);
  std::string output;
  const ToolRunEnd end = process.run(
      [&output](std::string_view bytes) { output += bytes; }, std::chrono::steady_clock::now() + settings.month_limit);
  const bool answered = !end.timed_out && !end.cancelled && (end.status == 0 || end.status == 1);
  if (!answered || output.rfind("{\"year\":", 0) != 0) throw ToolError(ending_message(end, settings.month_limit, "the year"));
  return output;
}

std::string explain_in_child(const ComputationSettings& settings, const std::string& key,
                             const PeriodDates& period) {
  const Admission admission(explanations_running, settings.explanations_at_once, "explanations");
  ToolProcess process(with_command(settings, {"explain", "--format", "json", "--from", period.from, "--to", period.to,
                                              "--engine", settings.engine, "--key", key}),
                      settings.environment);
  const ChildRuns::Entry known(*settings.children, process);
  std::string output;
  const ToolRunEnd end = process.run([&output](std::string_view bytes) { output += bytes; },
                                     std::chrono::steady_clock::now() + settings.explain_limit);
  // explain exits with the answer's kind: 0 score, 3 exempt, 4 unscheduled, 5 empty.
  const bool answered = !end.timed_out && !end.cancelled && (end.status == 0 || (end.status >= 3 && end.status <= 5));
  if (!answered || output.empty()) throw ToolError(ending_message(end, settings.explain_limit, "the explanation"));
  return output;
}

}  // namespace kq::tool
