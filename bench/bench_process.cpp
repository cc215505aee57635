#include "bench/bench_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bench/bench_options.h"

namespace kq::bench {
namespace {

double seconds_of(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6; }

}  // namespace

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

std::vector<std::string> month_arguments(const std::string& tool, const std::string& socket,
                                         const std::string& database, const char* engine, int jobs) {
  return {tool,     "month", "--month", "2007-01", "--jobs", std::to_string(jobs), "--format", "csv", "--engine",
          engine,   "--socket", socket, "--user", "root", "--database", database};
}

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

std::optional<MonthSample> median_report(const std::vector<std::string>& arguments, int server_pid, int repeats) {
  std::vector<MonthSample> samples;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    samples.push_back(run_month_report(arguments, server_pid));
    if (samples.back().exit_status != 0) return std::nullopt;
  }
  std::sort(samples.begin(), samples.end(), [](const MonthSample& a, const MonthSample& b) { return a.wall < b.wall; });
  return samples[samples.size() / 2];
}

}  // namespace kq::bench
