#include "bench/bench_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace kq::bench {
namespace {

[[noreturn]] void usage(int status) {
  std::fprintf(status == 0 ? stdout : stderr,
               "usage: kq035-bench [--socket PATH [--pid-file PATH]] [--employees N] [--runs N]\n"
               "                   [--employee N] [--jobs 1,2,4] [--tool PATH] [--json] [--quick]\n"
               "                   [--server-option OPTION]... [--server-shapes | --statement-shapes]\n"
               "                   [--serve-month]\n"
               "Starts a private MariaDB server (unless --socket), builds demo databases and prints\n"
               "the figures of the attendance module's scoring runs with median and IQR.\n"
               "--json prints one JSON object on stdout (the report then goes to stderr).\n"
               "--server-option adds an option to the private server's command line (repeatable),\n"
               "e.g. --server-option --thread-handling=pool-of-threads, to compare server settings.\n"
               "--server-shapes measures only the server's CPU for the month report at one job against\n"
               "the bare read, for each way the server may read the punches (--employees N of them), then\n"
               "the month's punches alone by each shape of statement; --statement-shapes only the latter.\n"
               "--serve-month measures only kq035 serve's month against kq035 month --format json on\n"
               "--employees N employees, 7 times each, interleaved (serve_cli_ratio).\n");
  std::exit(status);
}

std::vector<int> comma_separated(std::string_view text) {
  std::vector<int> values;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    values.push_back(std::stoi(std::string(text.substr(0, comma))));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return values;
}

void make_quick(Options& options) {
  options.quick = true;
  options.employees = 100;
  options.runs = 11;
  options.scale_rows = {10'000, 100'000};
  options.month_repeats = 1;
  options.memory_first = 100;
  options.memory_last = 1'000;
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto next = [&]() -> std::string {
      if (i + 1 >= argc) usage(2);
      return argv[++i];
    };
    try {
      if (argument == "--help" || argument == "-h") usage(0);
      else if (argument == "--quick") make_quick(options);
      else if (argument == "--json") options.json = true;
      else if (argument == "--server-shapes") options.server_shapes = true;
      else if (argument == "--statement-shapes") options.server_shapes = options.statement_shapes = true;
      else if (argument == "--serve-month") options.serve_month = true;
      else if (argument == "--socket") options.socket = next();
      else if (argument == "--pid-file") options.pid_file = next();
      else if (argument == "--tool") options.tool = next();
      else if (argument == "--employees") options.employees = std::stoi(next());
      else if (argument == "--runs") options.runs = std::stoi(next());
      else if (argument == "--employee") options.employee = std::stoi(next());
      else if (argument == "--jobs") options.jobs = comma_separated(next());
      else if (argument == "--memory-runs") options.memory_last = std::stoi(next());
      else if (argument == "--memory-child") options.memory_child = true;
      else if (argument == "--memory-first") options.memory_first = std::stoi(next());
      else if (argument == "--database") options.database = next();
      else if (argument == "--server-option") options.server_options.push_back(next());
      else usage(2);
    } catch (const std::logic_error&) {
      usage(2);
    }
  }
  if (options.serve_month) options.month_repeats = std::max(options.month_repeats, 7);
  if (options.runs < 3 || options.employees < 2 || options.employee < 1 || options.employee > options.employees ||
      options.memory_first < 1 || options.memory_last <= options.memory_first) {
    usage(2);
  }
  return options;
}

}  // namespace kq::bench
