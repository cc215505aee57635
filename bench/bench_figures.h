// The figures of one benchmark run, and the measurements of single scoring runs: statements per
// run, the floor ratio (run / bare replay of its statements) and the round-trip ratio.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_connection.h"
#include "bench/bench_module.h"
#include "bench/bench_stats.h"

namespace kq::bench {

// One employee-month to score, on one database of the bench server.
struct Workload {
  std::string socket;
  std::string database;
  std::string employee;  // GBK
  double start = 0;
  double end = 0;
};

// The month report beside the bare read of its rows, at one size.
struct BareReadRow {
  int employees = 0;
  double report_one_job = 0, bare_read = 0, report_all_jobs = 0;
  int all_jobs = 0;
};

// Every figure the benchmark prints, for the JSON object.
struct Figures {
  long statements_per_run = 0;
  double floor_ratio = 0;
  double round_trip_ratio = 0;
  double scale_ratio = 0;
  std::map<int, double> speedup;
  double peak_rss_mib = 0;
  double rss_growth_pct = 0;
  double snapshot_speedup = 0;
  double snapshot_statements_per_employee = 0;
  double snapshot_server_cpu_ratio = 0;
  double snapshot_scale_ratio = 0;
  double snapshot_peak_rss_mib = 0;
  double month_bare_read_seconds = 0;
  double snapshot_bare_ratio = 0;
  double snapshot_server_cpu_bare_ratio = 0;
  double snapshot_tool_cpu_us_per_employee = 0;
  double snapshot_jobs_speedup_4 = 0;
  std::optional<double> snapshot_bare_ratio_at_scale;  // 100 times the employees; not in a quick run
  std::vector<BareReadRow> bare_read_table;
  double serve_cli_ratio = 0;
  double list_share_15_jobs = 0;
  std::map<int, double> year_bare_ratio;  // by employees
};

// A session of the module on its own connection: the host's connection, registered.
class ScoringSession {
 public:
  ScoringSession(ScoringModule& module, const Workload& workload);

  // One scoring run; returns its duration in seconds.
  double timed_run() const;
  std::string run() const;
  const Connection& connection() const noexcept { return connection_; }

 private:
  ScoringModule& module_;
  const Workload& workload_;
  Connection connection_;
  int32_t handle_ = 0;
};

// The statements one run sends, in order, as the server's general log recorded them.
std::vector<std::string> capture_run_statements(const Connection& admin, const ScoringSession& session);

// Statements of one run counted by the session's `Questions` counter.
long count_run_statements(const ScoringSession& session);

// Seconds to send every statement in order, each result stored and freed.
double timed_replay(const Connection& connection, const std::vector<std::string>& statements);

// The round trips of `count` `SELECT 1` statements in a row, in seconds each.
std::vector<double> select_one_round_trips(const Connection& connection, long count);

// Measures and prints the single-run figures of `workload` into `figures`.
void measure_single_runs(ScoringModule& module, const Workload& workload, const Connection& admin, int runs,
                         Figures& figures);

// Prints EXPLAIN of one example of each statement shape that reads a table.
void print_explain_of_shapes(const Connection& connection, const std::vector<std::string>& statements);

// The report's output (stdout, or stderr when stdout carries the JSON).
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_to_stderr(bool yes);

}  // namespace kq::bench

namespace kq::demo {
struct DemoOptions;
}

namespace kq::bench {

struct Options;

// Creates (again) database `name` and fills it with the demo generator.
void build_demo_database(const Connection& admin, const std::string& socket, const std::string& name,
                         const demo::DemoOptions& demo);

// Median run time of the same employee-month as kqgl_sxb grows with other employees' rows.
void measure_data_scale(ScoringModule& module, const Workload& workload, const Connection& admin,
                        const Options& options, Figures& figures);

// Employees per second of `kq035 month` at each job count, and who is busy meanwhile.
void measure_month_report(const Options& options, const std::string& socket, int server_pid,
                          const std::string& database, Figures& figures);

// The month snapshot engine against the module's reads, one job each: speed, statements per
// employee and server CPU on `database`, and time per employee and peak RSS on `large_database`
// (ten times the employees).
void measure_snapshot_report(const Options& options, const Connection& admin, const std::string& socket,
                             int server_pid, const std::string& database, const std::string& large_database,
                             Figures& figures);

// Peak RSS and RSS growth of a fresh process running many scoring runs.
void measure_memory(const Options& options, const Workload& workload, Figures& figures);
// The memory figure's own process (--memory-child): prints "rss_first rss_last peak" in KiB.
int run_memory_child(const Options& options);

}  // namespace kq::bench
