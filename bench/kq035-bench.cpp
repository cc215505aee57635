// kq035-bench: the performance figures of the attendance module's scoring run, measured against
// a private MariaDB server (or a running one) filled by the demo generator. Prints each figure
// with its median and interquartile range; --json adds one JSON object on stdout.
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include "bench/bench_bare_read.h"
#include "bench/bench_figures.h"
#include "bench/bench_serve.h"
#include "bench/bench_options.h"
#include "bench/bench_page.h"
#include "bench/bench_server.h"
#include "bench/bench_server_shapes.h"
#include "bench/bench_year.h"
#include "host/demo/demo_data.h"

namespace {

using namespace kq::bench;

constexpr char main_database[] = "kq_bench";
constexpr char large_database[] = "kq_bench_large";
constexpr char scale_database[] = "kq_bench_scale";

void print_json(const Figures& figures) {
  std::printf("{\"statements_per_run\": %ld, \"floor_ratio\": %.4f, \"round_trip_ratio\": %.4f, "
              "\"scale_ratio\": %.4f, \"speedup\": {",
              figures.statements_per_run, figures.floor_ratio, figures.round_trip_ratio, figures.scale_ratio);
  const char* separator = "";
  for (const auto& [jobs, speedup] : figures.speedup) {
    std::printf("%s\"%d\": %.3f", separator, jobs, speedup);
    separator = ", ";
  }
  std::printf("}, \"peak_rss_mib\": %.3f, \"rss_growth_pct\": %.4f, \"snapshot_speedup\": %.3f, "
              "\"snapshot_statements_per_employee\": %.4f, \"snapshot_server_cpu_ratio\": %.3f, "
              "\"snapshot_scale_ratio\": %.4f, \"snapshot_peak_rss_mib\": %.3f",
              figures.peak_rss_mib, figures.rss_growth_pct, figures.snapshot_speedup,
              figures.snapshot_statements_per_employee, figures.snapshot_server_cpu_ratio, figures.snapshot_scale_ratio,
              figures.snapshot_peak_rss_mib);
  std::printf(", \"month_bare_read_seconds\": %.4f, \"snapshot_bare_ratio\": %.3f, "
              "\"snapshot_server_cpu_bare_ratio\": %.3f, \"snapshot_tool_cpu_us_per_employee\": %.1f, "
              "\"snapshot_jobs_speedup_4\": %.3f, \"snapshot_bare_ratio_100k\": ",
              figures.month_bare_read_seconds, figures.snapshot_bare_ratio, figures.snapshot_server_cpu_bare_ratio,
              figures.snapshot_tool_cpu_us_per_employee, figures.snapshot_jobs_speedup_4);
  if (figures.snapshot_bare_ratio_at_scale) {
    std::printf("%.3f", *figures.snapshot_bare_ratio_at_scale);
  } else {
    std::printf("null");
  }
  std::printf(", \"serve_cli_ratio\": %.3f, \"list_share_15_jobs\": %.4f", figures.serve_cli_ratio,
              figures.list_share_15_jobs);
  std::printf(", \"year_bare_ratio\": {");
  separator = "";
  for (const auto& [employees, ratio] : figures.year_bare_ratio) {
    std::printf("%s\"%d\": %.3f", separator, employees, ratio);
    separator = ", ";
  }
  std::printf("}");
  if (figures.page_100k_complete_seconds > 0) {
    std::printf(", \"page_100k_first_rows_seconds\": %.3f, \"page_100k_complete_seconds\": %.3f, "
                "\"page_100k_browser_peak_mib\": %.1f",
                figures.page_100k_first_rows_seconds, figures.page_100k_complete_seconds,
                figures.page_100k_browser_peak_mib);
  }
  std::printf("}\n");
}

void run_benchmark(const Options& options) {
  std::unique_ptr<PrivateServer> server;
  if (options.socket.empty()) server = std::make_unique<PrivateServer>(options.server_options);
  const std::string socket = server ? server->socket() : options.socket;
  const int server_pid = server ? server->pid() : server_pid_of_running(options.pid_file);
  report("kq035-bench: server %s (pid %d), %u cores%s\n", socket.c_str(), server_pid,
         std::thread::hardware_concurrency(), options.quick ? ", quick sizes" : "");

  const Connection admin(socket, "");
  kq::demo::DemoOptions demo;
  demo.employees = options.employees;
  build_demo_database(admin, socket, main_database, demo);
  const Workload workload{socket, main_database, kq::demo::employee_id(options.employee), first_day_of(2007, 1),
                          last_day_of(2007, 1)};

  Figures figures;
  {
    ScoringModule module(default_module_path());
    measure_single_runs(module, workload, admin, options.runs, figures);
    measure_data_scale(module, workload, admin, options, figures);
  }
  measure_month_report(options, socket, server_pid, main_database, figures);
  kq::demo::DemoOptions large = demo;
  large.employees = options.employees * 10;
  build_demo_database(admin, socket, large_database, large);
  measure_snapshot_report(options, admin, socket, server_pid, main_database, large_database, figures);
  measure_bare_read(options, admin, socket, server_pid, main_database, demo.employees, BareReadFigures::row_only,
                    figures);
  measure_bare_read(options, admin, socket, server_pid, large_database, large.employees, BareReadFigures::required,
                    figures);
  measure_serve_month(options, socket, large_database, large.employees, figures);
  if (!options.quick) {
    kq::demo::DemoOptions scale = demo;
    scale.employees = options.employees * 100;
    build_demo_database(admin, socket, scale_database, scale);
    measure_bare_read(options, admin, socket, server_pid, scale_database, scale.employees, BareReadFigures::at_scale,
                      figures);
    measure_listing_share(options, socket, server_pid, scale_database, scale.employees, figures);
  } else {
    measure_listing_share(options, socket, server_pid, large_database, large.employees, figures);
  }
  print_bare_read_table(figures);
  measure_memory(options, workload, figures);
  measure_year_report(options, admin, socket, server_pid, figures);
  // The saved pages up to the scale database's (100,000 employees): only in the full run.
  if (!options.quick) {
    measure_saved_pages(options, socket,
                        {{main_database, demo.employees}, {large_database, large.employees},
                         {scale_database, options.employees * 100}},
                        figures);
  }
  if (options.json) print_json(figures);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse_options(argc, argv);
    if (options.memory_child) return run_memory_child(options);
    report_to_stderr(options.json);
    if (options.server_shapes) return run_server_shapes(options);
    if (options.serve_month) return run_serve_month(options);
    run_benchmark(options);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kq035-bench: %s\n", error.what());
    return 1;
  }
}
