// The memory figure: a fresh process (this program again, --memory-child) running many scoring
// runs on one connection, its RSS read after the first and the last batch, and its peak RSS.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "host/demo/demo_data.h"
#include "host/resident_memory.h"

namespace kq::bench {
namespace {

std::string self_path() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  return length <= 0 ? "kq035-bench" : std::string(self, static_cast<std::size_t>(length));
}

// The child's one output line, read through a pipe.
std::string run_child(const std::vector<std::string>& arguments) {
  int channel[2];
  if (pipe(channel) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], STDOUT_FILENO);
    close(channel[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(channel[1]);
  std::string output;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return output;
}

}  // namespace

int run_memory_child(const Options& options) {
  ScoringModule module(default_module_path());
  const Workload workload{options.socket, options.database, demo::employee_id(options.employee),
                          first_day_of(2007, 1), last_day_of(2007, 1)};
  const ScoringSession session(module, workload);
  long first = 0;
  for (int run = 1; run <= options.memory_last; ++run) {
    session.run();
    if (run == options.memory_first) first = resident_kib();
  }
  const long last = resident_kib();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The kernel updates the high-water mark lazily, so the readings of the loop count as well.
  std::printf("%ld %ld %ld\n", first, last, std::max({first, last, usage.ru_maxrss}));
  return 0;
}

void measure_memory(const Options& options, const Workload& workload, Figures& figures) {
  report("\n== memory: one process, %d consecutive runs on one connection\n", options.memory_last);
  const std::string output =
      run_child({self_path(), "--memory-child", "--socket", workload.socket, "--database", workload.database,
                 "--employee", std::to_string(options.employee), "--employees", std::to_string(options.employees),
                 "--memory-first", std::to_string(options.memory_first), "--memory-runs",
                 std::to_string(options.memory_last)});
  long first = 0, last = 0, peak = 0;
  if (std::sscanf(output.c_str(), "%ld %ld %ld", &first, &last, &peak) != 3) {
    report("  the memory child failed\n");
    return;
  }
  figures.peak_rss_mib = static_cast<double>(peak) / 1024.0;
  figures.rss_growth_pct = 100.0 * static_cast<double>(last - first) / static_cast<double>(first);
  report("  RSS after %d runs %.2f MiB, after %d runs %.2f MiB: growth %.2f%% (goal < 1%%)\n", options.memory_first,
         static_cast<double>(first) / 1024.0, options.memory_last, static_cast<double>(last) / 1024.0,
         figures.rss_growth_pct);
  report("  peak RSS %.2f MiB (goal < 16 MiB)\n", figures.peak_rss_mib);
}

}  // namespace kq::bench
