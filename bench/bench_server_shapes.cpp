/*
 * Compares the server's CPU for the month report with that of a bare read of the rows, once for
 * each way of setting the server. run_server_shapes builds one demo database; measure_settings
 * then applies a shape's statements, lets measure_shape time it and puts the setting back before
 * the next. The statement shapes come after that because they leave the punches table rewritten,
 * and a last report is measured on that table. Results are kept beside pointers to their Shape, so
 * the shapes must stay alive until print_json has run.
 */
#include "bench/bench_server_shapes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_bare_read.h"
#include "bench/bench_connection.h"
#include "bench/bench_counters.h"
#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "bench/bench_process.h"
#include "bench/bench_server.h"
#include "bench/bench_server_statements.h"
#include "bench/bench_statement_shapes.h"
#include "host/demo/demo_data.h"

namespace kq::bench {
namespace {

constexpr char shapes_database[] = "kq_bench_shapes";

// A way of setting the server, with the statements that set it and those that put it back.
struct Shape {
  const char* name;
  std::vector<std::string> set, reset;
  bool global;  // changes the whole server's settings, not only the benchmark's database
};

// The first entry sets nothing and is the baseline for the others. Results point into the returned
// vector, so the caller must keep it and not change its size while they are in use.
std::vector<Shape> shapes() {
  return {
      {"as it stands", {}, {}, false},
      {"mrr in row-id order",
       {"SET GLOBAL optimizer_switch='mrr=on,mrr_sort_keys=on'", "SET GLOBAL mrr_buffer_size=4194304"},
       {"SET GLOBAL optimizer_switch=DEFAULT", "SET GLOBAL mrr_buffer_size=DEFAULT"},
       true},
      {"adaptive hash index", {"SET GLOBAL innodb_adaptive_hash_index=ON"},
       {"SET GLOBAL innodb_adaptive_hash_index=OFF"}, true},
      {"covering index", {create_covering_index(), "ANALYZE TABLE kqgl_sxb"}, {drop_covering_index()}, false},
  };
}

// CPU and wall times are medians in seconds over the repeats; the counters belong to the last
// repeat alone.
struct ShapeFigures {
  double report_cpu = 0, bare_cpu = 0, report_wall = 0;
  Counters report_counters, bare_counters;
};

// Takes a copy, so the caller's order is kept. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. The list must not be empty; measure_shape passes at least 3 values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The bare read and the report at one job, `repeats` times interleaved; medians of the server's
// CPU, the counters of the last pair.
ShapeFigures measure_shape(const Options& options, const Connection& admin, const std::string& socket, int server_pid) {
  const std::vector<std::string> arguments = month_arguments(tool_path(options), socket, shapes_database, "snapshot", 1);
  std::vector<double> report_cpu, bare_cpu, report_wall;
  ShapeFigures figures;
  // One report first, so that each shape starts from a warm buffer pool and a built hash index.
  run_month_report(arguments, server_pid);
  for (int repeat = 0; repeat < std::max(3, options.month_repeats); ++repeat) {
    // Each read has its own pair of counter readings, so the work of the bare read is not counted
    // towards the report. Both counter sets are overwritten in each round.
    const Counters before_bare = read_counters(admin);
    bare_cpu.push_back(bare_read(socket, shapes_database, server_pid, "2007-01-01", "2007-01-31").server_cpu);
    figures.bare_counters = read_counters_since(before_bare, admin);
    const Counters before_report = read_counters(admin);
    const MonthSample sample = run_month_report(arguments, server_pid);
    // One failed report ends the whole run, since a median that mixed in failed runs would mean
    // nothing.
    if (sample.exit_status != 0) throw std::runtime_error("the tool failed on the month report");
    figures.report_counters = read_counters_since(before_report, admin);
    report_cpu.push_back(sample.server_cpu);
    report_wall.push_back(sample.wall);
  }
  figures.report_cpu = median(report_cpu);
  figures.bare_cpu = median(bare_cpu);
  figures.report_wall = median(report_wall);
  return figures;
}

void print_shape(const Shape& shape, const ShapeFigures& figures) {
  // The ratio is report over bare: 3.0 s against 1.5 s prints 2.00. A bare time of 0 prints 0.00
  // instead of dividing by it.
  report("  %-22s %9.3f %9.3f %7.2f %9.3f\n", shape.name, figures.report_cpu, figures.bare_cpu,
         figures.bare_cpu > 0 ? figures.report_cpu / figures.bare_cpu : 0.0, figures.report_wall);
  for (const char* name : read_counter_names) {
    report("  %-22s   %-34s %12lld report %12lld bare read\n", "", name, figures.report_counters.at(name),
           figures.bare_counters.at(name));
  }
}

// Names go into the JSON as they are, so a shape's name must hold no quote or backslash. With
// nothing measured the inner object is empty. The separator is empty before the first entry and a
// comma from then on.
void print_json(const std::vector<std::pair<const Shape*, ShapeFigures>>& measured) {
  std::printf("{\"server_cpu_bare_ratio_by_shape\": {");
  const char* separator = "";
  for (const auto& [shape, figures] : measured) {
    std::printf("%s\"%s\": {\"report_server_cpu\": %.3f, \"bare_server_cpu\": %.3f, \"ratio\": %.3f}", separator,
                shape->name, figures.report_cpu, figures.bare_cpu,
                figures.bare_cpu > 0 ? figures.report_cpu / figures.bare_cpu : 0.0);
    separator = ", ";
  }
  std::printf("}}\n");
}

// Each setting of the server in turn, put back after it; a running server's settings are not the
// benchmark's, so only those of its own server are changed.
std::vector<std::pair<const Shape*, ShapeFigures>> measure_settings(const Options& options, const Connection& admin,
                                                                    const std::string& socket, int server_pid,
                                                                    const std::vector<Shape>& all, bool own_server) {
  // The index statements name their table without a database, so they need a connection that has
  // this one selected.
  const Connection database(socket, shapes_database);
  report("\n== the server's CPU for the month report at one job against the bare read, %d employees\n",
         options.employees);
  report("  %-22s %9s %9s %7s %9s\n", "server reads with", "report s", "bare s", "ratio", "wall s");
  std::vector<std::pair<const Shape*, ShapeFigures>> measured;
  for (const Shape& shape : all) {
    if (shape.global && !own_server) continue;
    // SET GLOBAL optimizer_switch reaches sessions opened later, not this one. The report runs in
    // a new process that connects after the change, so it sees the setting.
    for (const std::string& statement : shape.set) database.execute(statement);
    // The address is that of the element in the caller's vector, not of a copy, so it stays good
    // after this loop.
    measured.emplace_back(&shape, measure_shape(options, admin, socket, server_pid));
    for (const std::string& statement : shape.reset) database.execute(statement);
    print_shape(shape, measured.back().second);
  }
  return measured;
}

}  // namespace

int run_server_shapes(const Options& options) {
  std::unique_ptr<PrivateServer> server;
  if (options.socket.empty()) server = std::make_unique<PrivateServer>(options.server_options);
  const std::string socket = server ? server->socket() : options.socket;
  // The pid tells the measurements whose CPU time to read; for a server given by socket it comes
  // from the pid file.
  const int server_pid = server ? server->pid() : server_pid_of_running(options.pid_file);
  // Checked before the demo database is built, so that a missing tool fails at once and not after
  // that work.
  if (access(tool_path(options).c_str(), X_OK) != 0) throw std::runtime_error("the tool is not built");
  const Connection admin(socket, "");
  demo::DemoOptions demo;
  demo.employees = options.employees;
  build_demo_database(admin, socket, shapes_database, demo);
  std::vector<Shape> all = shapes();
  std::vector<std::pair<const Shape*, ShapeFigures>> measured;
  // When only the statement shapes are asked for, `measured` stays empty and the two blocks that
  // time the report are passed over.
  if (!options.statement_shapes) measured = measure_settings(options, admin, socket, server_pid, all, server != nullptr);
  measure_statement_shapes(options, admin, socket, server_pid, shapes_database);
  // The statement shapes leave the punches written again day by day: the report on that table.
  const Shape by_day{"punches written by day", {}, {}, false};
  if (!options.statement_shapes) {
    report("\n== the month report at one job against the bare read, the punches written again day by day\n");
    measured.emplace_back(&by_day, measure_shape(options, admin, socket, server_pid));
    print_shape(by_day, measured.back().second);
  }
  if (options.json) print_json(measured);
  return 0;
}

}  // namespace kq::bench
