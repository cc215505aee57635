#include "bench/bench_bare_read.h"

#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include "bench/bench_options.h"
#include "bench/bench_process.h"

namespace kq::bench {
namespace {

// The server's counters that say what a report cost it, as deltas over the report.
constexpr const char* counter_names[] = {"Questions",        "Rows_sent",         "Bytes_sent", "Handler_read_key",
                                         "Handler_read_next", "Handler_read_rnd_next"};

using Counters = std::map<std::string, long long>;

Counters server_counters(const Connection& admin) {
  std::string list;
  for (const char* name : counter_names) list += std::string(list.empty() ? "'" : ",'") + name + "'";
  Counters counters;
  for (const Row& row : admin.rows("SHOW GLOBAL STATUS WHERE Variable_name IN (" + list + ")")) {
    counters[row.at(0)] = std::stoll(row.at(1));
  }
  return counters;
}

Counters difference(const Counters& after, const Counters& before) {
  Counters delta;
  for (const auto& [name, value] : after) delta[name] = value - before.at(name);
  return delta;
}

struct BareSample {
  double wall = 0;
  double server_cpu = 0;
  long long rows = 0;
};

// Reads every row of one statement row by row, keeping none.
long long read_and_drop(MYSQL* connection, const std::string& statement) {
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) {
    throw std::runtime_error(std::string("bare read refused: ") + mysql_error(connection));
  }
  MYSQL_RES* result = mysql_use_result(connection);
  long long rows = 0;
  while (result != nullptr && mysql_fetch_row(result) != nullptr) ++rows;
  const bool failed = mysql_errno(connection) != 0;
  mysql_free_result(result);
  if (failed) throw std::runtime_error(std::string("bare read failed: ") + mysql_error(connection));
  return rows;
}

// The bare read on a new connection, as the report opens its own.
BareSample bare_read(const std::string& socket, const std::string& database, int server_pid) {
  const double server_before = process_cpu_seconds(server_pid);
  const auto start = std::chrono::steady_clock::now();
  BareSample sample;
  {
    const Connection connection(socket, database);
    for (const std::string& statement : bare_read_statements()) sample.rows += read_and_drop(connection.get(), statement);
  }
  sample.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sample.server_cpu = process_cpu_seconds(server_pid) - server_before;
  return sample;
}

template <typename Sample>
const Sample& median_by_wall(std::vector<Sample>& samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.wall < b.wall; });
  return samples[samples.size() / 2];
}

void print_counters(const Counters& report_counters, const Counters& bare_counters) {
  report("  %-24s %16s %16s %10s\n", "server counter", "report", "bare read", "ratio");
  for (const char* name : counter_names) {
    const long long of_report = report_counters.at(name), of_bare = bare_counters.at(name);
    report("  %-24s %16lld %16lld %10.2f\n", name, of_report, of_bare,
           of_bare > 0 ? static_cast<double>(of_report) / static_cast<double>(of_bare) : 0.0);
  }
}

}  // namespace

void measure_bare_read(const Options& options, const Connection& admin, const std::string& socket, int server_pid,
                       const std::string& database, int employees, bool at_scale, Figures& figures) {
  const std::string tool = tool_path(options);
  report("\n== month report against the bare read of its rows, %d employees%s\n", employees,
         at_scale ? " (reported, not required)" : "");
  if (access(tool.c_str(), X_OK) != 0) {
    report("  skipped: the tool is not built\n");
    return;
  }
  std::vector<BareSample> bare;
  std::vector<MonthSample> one_job, four_jobs;
  Counters bare_counters, report_counters;
  for (int repeat = 0; repeat < options.month_repeats; ++repeat) {
    const Counters before_bare = server_counters(admin);
    bare.push_back(bare_read(socket, database, server_pid));
    const Counters before_report = server_counters(admin);
    bare_counters = difference(before_report, before_bare);
    one_job.push_back(run_month_report(month_arguments(tool, socket, database, "snapshot", 1), server_pid));
    report_counters = difference(server_counters(admin), before_report);
    if (!at_scale) four_jobs.push_back(run_month_report(month_arguments(tool, socket, database, "snapshot", 4), server_pid));
    for (const auto& sample : {one_job.back(), at_scale ? one_job.back() : four_jobs.back()}) {
      if (sample.exit_status != 0) {
        report("  the tool failed (exit %d)\n", sample.exit_status);
        return;
      }
    }
  }
  const BareSample floor = median_by_wall(bare);
  const MonthSample single = median_by_wall(one_job);
  const double ratio = single.wall / floor.wall;
  report("  %-30s %10s %14s %12s\n", "", "wall s", "server CPU s", "tool CPU s");
  report("  %-30s %10.3f %14.3f %12s   (%lld rows)\n", "bare read", floor.wall, floor.server_cpu, "", floor.rows);
  report("  %-30s %10.3f %14.3f %12.3f\n", "month report, one job", single.wall, single.server_cpu, single.tool_cpu);
  if (at_scale) {
    figures.snapshot_bare_ratio_at_scale = ratio;
    report("  ratio %.2f at %d employees\n", ratio, employees);
  } else {
    const MonthSample four = median_by_wall(four_jobs);
    report("  %-30s %10.3f %14.3f %12.3f\n", "month report, four jobs", four.wall, four.server_cpu, four.tool_cpu);
    figures.month_bare_read_seconds = floor.wall;
    figures.snapshot_bare_ratio = ratio;
    figures.snapshot_server_cpu_bare_ratio = floor.server_cpu > 0 ? single.server_cpu / floor.server_cpu : 0;
    figures.snapshot_tool_cpu_us_per_employee = single.tool_cpu / employees * 1e6;
    figures.snapshot_jobs_speedup_4 = single.wall / four.wall;
    report("  ratio %.2f (goal <= 2), server CPU ratio %.2f (goal <= 2), tool CPU %.1f us per employee (goal <= 60),\n"
           "  speed-up at four jobs %.2f (goal >= 3)\n",
           ratio, figures.snapshot_server_cpu_bare_ratio, figures.snapshot_tool_cpu_us_per_employee,
           figures.snapshot_jobs_speedup_4);
  }
  report("  what the server did (the last report at one job, the last bare read):\n");
  print_counters(report_counters, bare_counters);
}

}  // namespace kq::bench
