// The tool as the benchmark runs it: `kq035 month` as a subprocess, its output discarded, with its
// wall time, its CPU time (workers included) and the server's CPU time meanwhile.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kq::bench {

struct Options;

struct MonthSample {
  double wall = 0;
  double tool_cpu = 0;
  double server_cpu = 0;
  int exit_status = 0;
  double peak_rss_mib = 0;  // the largest of the tool's processes
};

// User plus system CPU seconds of a process so far (0 when it cannot be read).
double process_cpu_seconds(int pid);

// The kq035 tool: --tool, or the one beside this program.
std::string tool_path(const Options& options);

// The command line of `kq035 month --month 2007-01` in CSV with one engine and job count.
std::vector<std::string> month_arguments(const std::string& tool, const std::string& socket,
                                         const std::string& database, const char* engine, int jobs);

// Runs the tool once and measures it.
MonthSample run_month_report(const std::vector<std::string>& arguments, int server_pid);

// The median (by wall time) of `repeats` month reports; nothing when the tool failed.
std::optional<MonthSample> median_report(const std::vector<std::string>& arguments, int server_pid, int repeats);

}  // namespace kq::bench
