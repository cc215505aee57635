// The month-report figure: `kq035 month` as a subprocess against the bench server, employees per
// second at each job count, with the CPU time of the tool (and its workers) and of the server.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/bench_figures.h"
#include "bench/bench_options.h"

namespace kq::bench {
namespace {

struct MonthSample {
  double wall = 0;
  double tool_cpu = 0;
  double server_cpu = 0;
  int exit_status = 0;
};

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
  return sample;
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
    const std::vector<std::string> arguments{tool, "month", "--month", "2007-01", "--jobs", std::to_string(jobs),
                                             "--format", "csv", "--socket", socket, "--user", "root",
                                             "--database", database};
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

}  // namespace kq::bench
