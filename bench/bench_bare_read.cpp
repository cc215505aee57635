/*
 * Times the month report of an external tool against a plain read of the same period's rows, which
 * serves as the lower bound for its cost. Each repeat runs one bare read and then the tool at
 * several job counts, with the server's global counters read between them. When the repeats are
 * done, the median samples by wall time give the printed lines, a row for the size table and,
 * depending on the kind asked for, fields of the shared figures. The size table is printed
 * separately from the rows that earlier measurements left there.
 */
#include "bench/bench_bare_read.h"

#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "bench/bench_options.h"
#include "bench/bench_process.h"

namespace kq::bench {
namespace {

// The server's counters that say what a report cost it, as deltas over the report.
constexpr const char* counter_names[] = {"Questions",        "Rows_sent",         "Bytes_sent", "Handler_read_key",
                                         "Handler_read_next", "Handler_read_rnd_next"};

using Counters = std::map<std::string, long long>;

// Builds a quoted list such as 'Questions','Rows_sent' and fetches the named counters with one
// statement, so they come from the same status output. Column 0 is the name and column 1 its value
// as text, which must parse as an integer or std::stoll throws.
Counters server_counters(const Connection& admin) {
  std::string list;
  for (const char* name : counter_names) list += std::string(list.empty() ? "'" : ",'") + name + "'";
  Counters counters;
  for (const Row& row : admin.rows("SHOW GLOBAL STATUS WHERE Variable_name IN (" + list + ")")) {
    counters[row.at(0)] = std::stoll(row.at(1));
  }
  return counters;
}

// Expects `before` to hold each name found in `after`; at() throws std::out_of_range otherwise
// rather than counting from zero.
Counters difference(const Counters& after, const Counters& before) {
  Counters delta;
  for (const auto& [name, value] : after) delta[name] = value - before.at(name);
  return delta;
}

// Reads every row of one statement row by row, keeping none.
long long read_and_drop(MYSQL* connection, const std::string& statement) {
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0) {
    throw std::runtime_error(std::string("bare read refused: ") + mysql_error(connection));
  }
  // mysql_use_result streams rows from the server instead of storing them in the client, so memory
  // stays flat whatever the table size. The rows must be fetched to the end before the connection
  // can take its next statement.
  MYSQL_RES* result = mysql_use_result(connection);
  long long rows = 0;
  while (result != nullptr && mysql_fetch_row(result) != nullptr) ++rows;
  // mysql_fetch_row returns null both at the end of the rows and on an error, so the error number
  // tells the two apart. It is read before the result is freed, and the throw comes after the free
  // so that the result does not leak.
  const bool failed = mysql_errno(connection) != 0;
  mysql_free_result(result);
  if (failed) throw std::runtime_error(std::string("bare read failed: ") + mysql_error(connection));
  return rows;
}

}  // namespace

// Opening and closing the connection count towards the wall time, because a report pays for its
// own connection too. A refused or broken statement throws, so a sample with part of the rows is
// not returned.
BareSample bare_read(const std::string& socket, const std::string& database, int server_pid,
                     const std::string& first_day, const std::string& last_day) {
  // The two CPU readings lie outside the wall clock's interval, so the time taken to read them is
  // not charged to the bare read. The CPU is that of the whole server process, other connections
  // included.
  const double server_before = process_cpu_seconds(server_pid);
  const auto start = std::chrono::steady_clock::now();
  BareSample sample;
  {
    // The inner block closes the connection before the clock is stopped.
    const Connection connection(socket, database);
    for (const std::string& statement : bare_read_statements(first_day, last_day)) {
      sample.rows += read_and_drop(connection.get(), statement);
    }
  }
  sample.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sample.server_cpu = process_cpu_seconds(server_pid) - server_before;
  return sample;
}

namespace {

// Sorts the caller's vector in place and returns a reference into it, valid until the vector
// changes; it needs at least one sample. With an even count it takes the upper of the two middle
// samples: of four, index 2. The CPU times and rows in the result belong to that same run and are
// not medians of their own.
template <typename Sample>
const Sample& median_by_wall(std::vector<Sample>& samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.wall < b.wall; });
  return samples[samples.size() / 2];
}

void print_counters(const Counters& report_counters, const Counters& bare_counters) {
  report("  %-24s %16s %16s %10s\n", "server counter", "report", "bare read", "ratio");
  for (const char* name : counter_names) {
    const long long of_report = report_counters.at(name), of_bare = bare_counters.at(name);
    // A counter that the bare read did not move prints a ratio of 0.00 instead of dividing by
    // zero.
    report("  %-24s %16lld %16lld %10.2f\n", name, of_report, of_bare,
           of_bare > 0 ? static_cast<double>(of_report) / static_cast<double>(of_bare) : 0.0);
  }
}

}  // namespace

void measure_bare_read(const Options& options, const Connection& admin, const std::string& socket, int server_pid,
                       const std::string& database, int employees, BareReadFigures kind, Figures& figures) {
  const std::string tool = tool_path(options);
  report("\n== month report against the bare read of its rows, %d employees%s\n", employees,
         kind == BareReadFigures::at_scale ? " (reported, not required)" : "");
  // Without an executable tool the measurement ends here and leaves `figures` as it was.
  if (access(tool.c_str(), X_OK) != 0) {
    report("  skipped: the tool is not built\n");
    return;
  }
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // Duplicates are removed after sorting, as std::unique drops only neighbours. For the required
  // figures, 8 cores give 1, 4, 8, while 4 cores give 1, 4.
  std::vector<int> jobs{1, cores};
  if (kind == BareReadFigures::required) jobs.push_back(4);
  std::sort(jobs.begin(), jobs.end());
  jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
  std::vector<BareSample> bare;
  std::map<int, std::vector<MonthSample>> reports;
  Counters bare_counters, report_counters;
  for (int repeat = 0; repeat < options.month_repeats; ++repeat) {
    const Counters before_bare = server_counters(admin);
    bare.push_back(bare_read(socket, database, server_pid, "2007-01-01", "2007-01-31"));
    // This reading closes the bare read's interval and opens the report's. The differences are
    // overwritten in each repeat, so the last repeat's values are printed.
    const Counters before_report = server_counters(admin);
    bare_counters = difference(before_report, before_bare);
    for (const int count : jobs) {
      reports[count].push_back(run_month_report(month_arguments(tool, socket, database, "snapshot", count), server_pid));
      if (reports[count].back().exit_status != 0) {
        report("  the tool failed (exit %d) at --jobs %d\n", reports[count].back().exit_status, count);
        return;
      }
      // One job sorts ahead of the larger counts, so the counters are read again before those runs
      // can add to them.
      if (count == 1) report_counters = difference(server_counters(admin), before_report);
    }
  }
  // The medians are copied out, so sorting the same vectors again further down cannot change them.
  const BareSample floor = median_by_wall(bare);
  const MonthSample single = median_by_wall(reports[1]);
  const MonthSample all = median_by_wall(reports[cores]);
  const double ratio = single.wall / floor.wall;
  figures.bare_read_table.push_back({employees, single.wall, floor.wall, all.wall, cores});
  report("  %-30s %10s %14s %12s\n", "", "wall s", "server CPU s", "tool CPU s");
  report("  %-30s %10.3f %14.3f %12s   (%lld rows)\n", "bare read", floor.wall, floor.server_cpu, "", floor.rows);
  for (const int count : jobs) {
    const MonthSample sample = count == 1 ? single : count == cores ? all : median_by_wall(reports[count]);
    report("  %-30s %10.3f %14.3f %12.3f\n", ("month report, " + std::to_string(count) + " jobs").c_str(), sample.wall,
           sample.server_cpu, sample.tool_cpu);
  }
  if (kind == BareReadFigures::at_scale) figures.snapshot_bare_ratio_at_scale = ratio;
  if (kind == BareReadFigures::required) {
    figures.month_bare_read_seconds = floor.wall;
    figures.snapshot_bare_ratio = ratio;
    // The ratios divide the medians of the one-job report by those of the bare read, with 0
    // standing for a floor without measurable server CPU. For the tool, 0.06 s over 1000 employees
    // is 60 us per employee.
    figures.snapshot_server_cpu_bare_ratio = floor.server_cpu > 0 ? single.server_cpu / floor.server_cpu : 0;
    figures.snapshot_tool_cpu_us_per_employee = single.tool_cpu / employees * 1e6;
    // Job count 4 was added above for this kind, so its samples exist. A report of 2.0 s at one
    // job and 0.5 s at four gives a speed-up of 4.
    figures.snapshot_jobs_speedup_4 = single.wall / median_by_wall(reports[4]).wall;
    report("  ratio %.2f (goal <= 2), server CPU ratio %.2f (goal <= 2), tool CPU %.1f us per employee (goal <= 60),\n"
           "  speed-up at four jobs %.2f (goal >= 3)\n",
           ratio, figures.snapshot_server_cpu_bare_ratio, figures.snapshot_tool_cpu_us_per_employee,
           figures.snapshot_jobs_speedup_4);
  } else {
    report("  ratio %.2f\n", ratio);
  }
  report("  what the server did (the last report at one job, the last bare read):\n");
  print_counters(report_counters, bare_counters);
}

// Prints nothing, not even the heading, when no measurement added a row. Rows appear in the order
// they were measured, and the ratio is derived here from the two stored times.
void print_bare_read_table(const Figures& figures) {
  if (figures.bare_read_table.empty()) return;
  report("\n== the month report against the bare read (median wall seconds)\n");
  report("  %10s %16s %10s %8s %16s\n", "employees", "report, 1 job", "bare read", "ratio", "report, all jobs");
  for (const BareReadRow& row : figures.bare_read_table) {
    report("  %10d %16.3f %10.3f %8.2f %10.3f (%2d)\n", row.employees, row.report_one_job, row.bare_read,
           row.report_one_job / row.bare_read, row.report_all_jobs, row.all_jobs);
  }
}

}  // namespace kq::bench
