// The year figure: `kq035 year --year 2007 --jobs 1` against the bare read of the year's rows,
// each measured in the same run as its pair, on demo databases of twelve months.
#include "bench/bench_year.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bench/bench_bare_read.h"
#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "bench/bench_process.h"
#include "host/demo/demo_data.h"

namespace kq::bench {
namespace {

// The median by wall time of the bare reads of 2007.
BareSample median_bare_read(const std::string& socket, const std::string& database, int server_pid, int repeats) {
  std::vector<BareSample> samples;
  for (int repeat = 0; repeat < std::max(1, repeats); ++repeat) {
    samples.push_back(bare_read(socket, database, server_pid, "2007-01-01", "2007-12-31"));
  }
  std::sort(samples.begin(), samples.end(), [](const BareSample& a, const BareSample& b) { return a.wall < b.wall; });
  return samples[samples.size() / 2];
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
  report("  %10s %10s %14s %14s %12s %10s\n", "employees", "report s", "report server", "bare read s", "bare server",
         "ratio");
  for (const int employees : {options.employees, options.employees * 10}) {
    const std::string database = "kq_bench_year_" + std::to_string(employees);
    demo::DemoOptions demo;
    demo.employees = employees;
    demo.months = 12;
    build_demo_database(admin, socket, database, demo);
    const BareSample bare = median_bare_read(socket, database, server_pid, options.month_repeats);
    const auto year = median_report({tool, "year", "--year", "2007", "--jobs", "1", "--format", "csv", "--socket", socket,
                                     "--user", "root", "--database", database},
                                    server_pid, options.month_repeats);
    admin.execute("DROP DATABASE `" + database + "`");
    if (!year) {
      report("  the tool failed\n");
      return;
    }
    figures.year_bare_ratio[employees] = year->wall / bare.wall;
    report("  %10d %10.3f %14.3f %14.3f %12.3f %10.2f   (tool CPU %.3f s, %lld rows)\n", employees, year->wall,
           year->server_cpu, bare.wall, bare.server_cpu, year->wall / bare.wall, year->tool_cpu, bare.rows);
  }
  report("  (goal: ratio <= 2; CPU in seconds)\n");
}

}  // namespace kq::bench
