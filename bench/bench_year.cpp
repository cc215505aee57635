// The year figure: `kq035 year --year 2007 --jobs 1` against the bare read of the year's rows,
// each measured in the same run as its pair, on demo databases of twelve months.
#include "bench/bench_year.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bench/bench_bare_read.h"
#include "bench/bench_figures.h"
#include "bench/bench_module.h"
#include "bench/bench_options.h"
#include "bench/bench_tool_run.h"
#include "host/demo/demo_data.h"

namespace kq::bench {
namespace {

double median_bare_read(const Connection& connection, int repeats) {
  std::vector<double> seconds;
  for (int repeat = 0; repeat < std::max(1, repeats); ++repeat) {
    seconds.push_back(bare_read_seconds(connection, first_day_of(2007, 1), last_day_of(2007, 12)));
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

void measure_year_report(const Options& options, const Connection& admin, const std::string& socket, int server_pid,
                         Figures& figures) {
  const std::string tool = tool_path(options);
  report("\n== year report: %s year --year 2007 --jobs 1 over the bare read of the year's rows\n", tool.c_str());
  if (access(tool.c_str(), X_OK) != 0) {
    report("  skipped: the tool is not built\n");
    return;
  }
  report("  %10s %12s %12s %12s %12s %10s\n", "employees", "report s", "bare read s", "server CPU s", "tool CPU s", "ratio");
  for (const int employees : {options.employees, options.employees * 10}) {
    const std::string database = "kq_bench_year_" + std::to_string(employees);
    demo::DemoOptions demo;
    demo.employees = employees;
    demo.months = 12;
    build_demo_database(admin, socket, database, demo);
    const Connection reader(socket, database);
    const double bare = median_bare_read(reader, options.month_repeats);
    const auto year = median_report({tool, "year", "--year", "2007", "--jobs", "1", "--format", "csv", "--socket", socket,
                                     "--user", "root", "--database", database},
                                    server_pid, options.month_repeats);
    admin.execute("DROP DATABASE `" + database + "`");
    if (!year) {
      report("  the tool failed\n");
      return;
    }
    figures.year_bare_ratio[employees] = year->wall / bare;
    report("  %10d %12.3f %12.3f %12.3f %12.3f %10.2f\n", employees, year->wall, bare, year->server_cpu, year->tool_cpu,
           year->wall / bare);
  }
  report("  (goal: ratio <= 2)\n");
}

}  // namespace kq::bench
