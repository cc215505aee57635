// The month-report figure: `kq035 month` as a subprocess against the bench server, employees per
// second at each job count, with the CPU time of the tool (and its workers) and of the server.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "bench/bench_tool_run.h"

namespace kq::bench {
namespace {

double seconds_of(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6; }

// User plus system CPU seconds of a process so far (0 when it cannot be read).
double process_cpu_seconds(int pid) {
  if (pid <= 0) return 0;
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  double user = 0, system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {  // fields 14 and 15: utime, stime
    if (number == 14) user = std::stod(field);
    if (number == 15) system = std::stod(field);
  }
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

std::string tool_path(const Options& options) {
  if (!options.tool.empty()) return options.tool;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "kq035";
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + "kq035";
}

// Runs the tool once, its output discarded, and measures it.
MonthSample run_month_report(const std::vector<std::string>& arguments, int server_pid) {
  const double server_before = process_cpu_seconds(server_pid);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  MonthSample sample;
  sample.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sample.tool_cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  sample.server_cpu = process_cpu_seconds(server_pid) - server_before;
  sample.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  sample.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return sample;
}

namespace {

std::vector<std::string> month_arguments(const std::string& tool, const std::string& socket,
                                         const std::string& database, const char* engine, int jobs) {
  return {tool,     "month", "--month", "2007-01", "--jobs", std::to_string(jobs), "--format", "csv", "--engine",
          engine,   "--socket", socket, "--user", "root", "--database", database};
}

}  // namespace

std::optional<MonthSample> median_report(const std::vector<std::string>& arguments, int server_pid, int repeats) {
  std::vector<MonthSample> samples;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    samples.push_back(run_month_report(arguments, server_pid));
    if (samples.back().exit_status != 0) return std::nullopt;
  }
  std::sort(samples.begin(), samples.end(), [](const MonthSample& a, const MonthSample& b) { return a.wall < b.wall; });
  return samples[samples.size() / 2];
}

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
