// The month-report figure: `kq035 month` as a subprocess against the bench server, employees per
// second at each job count, with the CPU time of the tool (and its workers) and of the server.
#include <unistd.h>

#include <thread>

#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "bench/bench_process.h"

namespace kq::bench {
namespace {

// Statements the server has received from every connection (the reading itself included).
long long questions(const Connection& admin) {
  return std::stoll(admin.rows("SHOW GLOBAL STATUS LIKE 'Questions'").at(0).at(1));
}

std::vector<int> job_counts(const Options& options) {
  if (!options.jobs.empty()) return options.jobs;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> jobs{1, 2, 4};
  if (cores > 4) jobs.push_back(cores);
  return jobs;
}

}  // namespace

void measure_month_report(const Options& options, const std::string& socket, int server_pid,
                          const std::string& database, Figures& figures) {
  const std::string tool = tool_path(options);
  report("\n== month report: %s month --month 2007-01 over %d employees\n", tool.c_str(), options.employees);
  if (access(tool.c_str(), X_OK) != 0) {
    report("  skipped: the tool is not built\n");
    return;
  }
  double single_job_rate = 0;
  report("  %4s %28s %9s %10s %12s %12s\n", "jobs", "employees/s", "speedup", "goal", "tool cores", "server cores");
  for (const int jobs : job_counts(options)) {
    const std::vector<std::string> arguments = month_arguments(tool, socket, database, "module", jobs);
    std::vector<double> rates, tool_cores, server_cores;
    for (int repeat = 0; repeat < options.month_repeats; ++repeat) {
      const MonthSample sample = run_month_report(arguments, server_pid);
      if (sample.exit_status != 0) {
        report("  the tool failed (exit %d) at --jobs %d\n", sample.exit_status, jobs);
        return;
      }
      rates.push_back(options.employees / sample.wall);
      tool_cores.push_back(sample.tool_cpu / sample.wall);
      server_cores.push_back(sample.server_cpu / sample.wall);
    }
    const Summary rate = summarize(rates);
    if (jobs == 1) single_job_rate = rate.median;
    const double speedup = single_job_rate > 0 ? rate.median / single_job_rate : 0;
    figures.speedup[jobs] = speedup;
    report("  %4d %28s %9.2f %10.2f %12.2f %12.2f\n", jobs, describe(rate, 1, "").c_str(), speedup, 0.7 * jobs,
           summarize(tool_cores).median, summarize(server_cores).median);
  }
  report("  (tool cores = CPU seconds of the tool and its workers per wall second; server cores likewise;\n"
         "   their sum near the job count means each job alternates client and server work: round trips)\n");
}


void measure_snapshot_report(const Options& options, const Connection& admin, const std::string& socket,
                             int server_pid, const std::string& database, const std::string& large_database,
                             Figures& figures) {
  const std::string tool = tool_path(options);
  const int large = options.employees * 10;
  report("\n== month snapshot engine: %s month --month 2007-01 --jobs 1, %d and %d employees\n", tool.c_str(),
         options.employees, large);
  if (access(tool.c_str(), X_OK) != 0) {
    report("  skipped: the tool is not built\n");
    return;
  }
  const auto by_module = median_report(month_arguments(tool, socket, database, "module", 1), server_pid, options.month_repeats);
  const long long questions_before = questions(admin);
  const auto by_snapshot = run_month_report(month_arguments(tool, socket, database, "snapshot", 1), server_pid);
  const long long statements = questions(admin) - questions_before - 1;
  const auto snapshot = median_report(month_arguments(tool, socket, database, "snapshot", 1), server_pid, options.month_repeats);
  const auto at_scale = median_report(month_arguments(tool, socket, large_database, "snapshot", 1), server_pid, options.month_repeats);
  if (!by_module || !snapshot || !at_scale || by_snapshot.exit_status != 0) {
    report("  the tool failed\n");
    return;
  }
  figures.snapshot_speedup = by_module->wall / snapshot->wall;
  figures.snapshot_statements_per_employee = static_cast<double>(statements) / options.employees;
  figures.snapshot_server_cpu_ratio = snapshot->server_cpu > 0 ? by_module->server_cpu / snapshot->server_cpu : 0;
  figures.snapshot_scale_ratio = (at_scale->wall / large) / (snapshot->wall / options.employees);
  figures.snapshot_peak_rss_mib = at_scale->peak_rss_mib;
  report("  %-34s %12s %12s %12s %12s\n", "", "employees/s", "wall s", "server CPU s", "tool CPU s");
  report("  %-34s %12.1f %12.3f %12.3f %12.3f\n", "module engine", options.employees / by_module->wall, by_module->wall,
         by_module->server_cpu, by_module->tool_cpu);
  report("  %-34s %12.1f %12.3f %12.3f %12.3f\n", "snapshot engine", options.employees / snapshot->wall, snapshot->wall,
         snapshot->server_cpu, snapshot->tool_cpu);
  report("  %-34s %12.1f %12.3f %12.3f %12.3f\n", ("snapshot engine, " + std::to_string(large) + " employees").c_str(),
         large / at_scale->wall, at_scale->wall, at_scale->server_cpu, at_scale->tool_cpu);
  report("  snapshot speedup %.1f (goal >= 30), statements per employee %.3f (goal <= 8), server CPU ratio %.1f "
         "(goal >= 30)\n", figures.snapshot_speedup, figures.snapshot_statements_per_employee,
         figures.snapshot_server_cpu_ratio);
  report("  scale ratio %d / %d employees %.3f (goal <= 1.2), peak RSS at %d %.1f MiB (goal < 64)\n", large,
         options.employees, figures.snapshot_scale_ratio, large, figures.snapshot_peak_rss_mib);
}

}  // namespace kq::bench
