// The tool run as a subprocess against the bench server, its output discarded: wall time, the
// CPU of the tool (with its workers) and of the server, and the tool's peak RSS.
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

// The kq035 of --tool, or the one beside the benchmark.
std::string tool_path(const Options& options);

// Runs the tool once (arguments[0] is its path) and measures it.
MonthSample run_month_report(const std::vector<std::string>& arguments, int server_pid);

// The median of `repeats` runs, each measured; nothing when the tool failed.
std::optional<MonthSample> median_report(const std::vector<std::string>& arguments, int server_pid, int repeats);

}  // namespace kq::bench
