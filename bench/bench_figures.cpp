// The single-run figures: statements per run, floor ratio, round-trip ratio, per-shape costs.
#include "bench/bench_figures.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "bench/bench_text.h"
#include "data/text_encoding.h"

namespace kq::bench {
namespace {

// Shared by all report() calls and switched by report_to_stderr(), which affects only output
// printed after it.
FILE* report_stream = stdout;

constexpr double microseconds = 1e6;
constexpr double milliseconds = 1e3;

// Per statement shape: how often one run sends it and every timed execution of it.
struct ShapeTimings {
  // The first statement seen with this shape, in full, so that it can be run or explained again.
  std::string example;
  long per_run = 0;
  std::vector<double> seconds;
};

// Statements grouped by shape, in the order their shapes first appear.
std::vector<ShapeTimings> group_by_shape(const std::vector<std::string>& statements) {
  std::vector<ShapeTimings> shapes;
  std::map<std::string, std::size_t> index_of;
  for (const std::string& statement : statements) {
    // shapes.size() is the position a new shape is about to take; a known shape keeps its old one.
    // Statements of shapes A, B, A give A with 2 per run, then B with 1.
    const auto [where, added] = index_of.try_emplace(statement_shape(statement), shapes.size());
    if (added) shapes.push_back({statement, 0, {}});
    ++shapes[where->second].per_run;
  }
  return shapes;
}

// Times every statement on its own, `repeats` times over, into its shape's samples.
std::vector<ShapeTimings> time_each_shape(const Connection& connection, const std::vector<std::string>& statements,
                                          int repeats) {
  std::vector<ShapeTimings> shapes = group_by_shape(statements);
  std::map<std::string, std::size_t> index_of;
  // Rebuilds the lookup from the examples, since group_by_shape() does not return its own. An
  // example has the same shape as the statements in its group, so each statement finds its entry.
  for (std::size_t i = 0; i < shapes.size(); ++i) index_of[statement_shape(shapes[i].example)] = i;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    for (const std::string& statement : statements) {
      const auto start = std::chrono::steady_clock::now();
      connection.execute_and_free(statement);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The shape is worked out after the clock has stopped, so that cost stays out of the sample.
      // A shape sent twice per run collects 10 samples in 5 repeats.
      shapes[index_of[statement_shape(statement)]].seconds.push_back(seconds);
    }
  }
  return shapes;
}

// 'Beyond' is what a statement costs over a bare round trip, and 'share' is its part of one run.
// With a median of 150 us, a SELECT 1 of 100 us and 4 per run, they are 50 us and 0.6 ms.
void print_shape_costs(const std::vector<ShapeTimings>& shapes, double select_one) {
  report("\n  per statement shape (replayed one by one; 'beyond' = median - SELECT 1 round trip):\n");
  report("  %8s %10s %10s %10s  %s\n", "per run", "median us", "beyond us", "share ms", "shape");
  for (const ShapeTimings& shape : shapes) {
    const Summary timing = summarize(shape.seconds);
    report("  %8ld %10.1f %10.1f %10.3f  %s\n", shape.per_run, timing.median * microseconds,
           (timing.median - select_one) * microseconds, timing.median * static_cast<double>(shape.per_run) * milliseconds,
           to_utf8(statement_shape(shape.example)).c_str());
  }
}

// Pairs samples by position, so both lists must come from the same loop; entries past the shorter
// list are left out. 3 and 4 over 2 and 4 give 1.5 and 1.0.
std::vector<double> pairwise_ratios(const std::vector<double>& numerators, const std::vector<double>& denominators) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < numerators.size() && i < denominators.size(); ++i) {
    ratios.push_back(numerators[i] / denominators[i]);
  }
  return ratios;
}

}  // namespace

void report_to_stderr(bool yes) { report_stream = yes ? stderr : stdout; }

void report(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(report_stream, format, arguments);
  va_end(arguments);
  // Flushing at once shows progress during long measurements and keeps the text in order with
  // other writers to the stream.
  std::fflush(report_stream);
}

// The order matters: the warm-up runs come first, then the capture and the count, because the
// timed loop needs the statements and their number. The general log is off again by then, so
// writing it does not slow the timed runs.
void measure_single_runs(ScoringModule& module, const Workload& workload, const Connection& admin, int runs,
                         Figures& figures) {
  const ScoringSession session(module, workload);
  for (int warm_up = 0; warm_up < 3; ++warm_up) session.run();
  report("== one scoring run: employee %s, database %s\n", workload.employee.c_str(), workload.database.c_str());
  report("  answer: %s\n", to_utf8(session.run()).c_str());
  const std::vector<std::string> statements = capture_run_statements(admin, session);
  figures.statements_per_run = count_run_statements(session);
  long refused = 0;
  // timed_replay() ignores refusals, so this untimed pass finds the statements that would make the
  // replay differ from the run.
  for (const std::string& statement : statements) refused += session.connection().execute_and_free(statement) ? 0 : 1;
  if (refused > 0) report("  WARNING: %ld captured statements are refused on replay\n", refused);
  report("  statements per run: %ld (session Questions delta); general log captured %zu\n",
         figures.statements_per_run, statements.size());

  // The SELECT 1 round trips are timed between the runs, a run's worth after each, so that the
  // round-trip ratio compares both under the same load of the machine.
  const long statements_per_run = figures.statements_per_run;
  std::vector<double> run_seconds, replay_seconds, select_one_seconds, select_ones_per_run;
  for (int i = 0; i < runs; ++i) {
    // Run, replay and round trips follow each other closely, and position i in the lists comes
    // from the same pass, which the per-pair ratios rely on.
    run_seconds.push_back(session.timed_run());
    replay_seconds.push_back(timed_replay(session.connection(), statements));
    const std::vector<double> round_trips = select_one_round_trips(session.connection(), statements_per_run);
    select_one_seconds.insert(select_one_seconds.end(), round_trips.begin(), round_trips.end());
    // Uses the median times the count rather than the sum, so one slow trip weighs little: 40
    // statements at 50 us make 2 ms.
    select_ones_per_run.push_back(summarize(round_trips).median * static_cast<double>(statements_per_run));
  }
  const Summary run = summarize(run_seconds);
  const Summary replay = summarize(replay_seconds);
  const Summary select_one = summarize(select_one_seconds);
  // Both ratios divide medians over all passes. A run of 2.2 ms against a replay of 2.0 ms gives
  // 1.10; a run of 3.0 ms against 40 trips of 50 us gives 1.5.
  figures.floor_ratio = run.median / replay.median;
  figures.round_trip_ratio = run.median / (static_cast<double>(statements_per_run) * select_one.median);
  report("  scoring run:          %s\n", describe(run, milliseconds, "ms").c_str());
  report("  bare replay:          %s\n", describe(replay, milliseconds, "ms").c_str());
  report("  SELECT 1 round trip:  %s\n", describe(select_one, microseconds, "us").c_str());
  report("  floor ratio (run/replay, goal <= 1.10): %.3f; per pair %s\n", figures.floor_ratio,
         describe(summarize(pairwise_ratios(run_seconds, replay_seconds)), 1, "").c_str());
  report("  round-trip ratio (run/(statements x SELECT 1), goal <= 1.5): %.3f; per pair %s\n",
         figures.round_trip_ratio, describe(summarize(pairwise_ratios(run_seconds, select_ones_per_run)), 1, "").c_str());
  // Runs after the main figures are taken, so its extra executions do not disturb them.
  print_shape_costs(time_each_shape(session.connection(), statements, runs), select_one.median);
  print_explain_of_shapes(session.connection(), statements);
}

void print_explain_of_shapes(const Connection& connection, const std::vector<std::string>& statements) {
  report("\n  EXPLAIN of each statement shape that reads a table:\n");
  for (const ShapeTimings& shape : group_by_shape(statements)) {
    // The search is case-sensitive and wants a space on both sides, so SELECT 1 and the like are
    // passed over.
    if (shape.example.find(" from ") == std::string::npos) continue;
    report("  %s\n", to_utf8(statement_shape(shape.example)).c_str());
    // EXPLAIN is sent twice, because columns() and rows() each run the statement and return one
    // part of the result.
    const std::vector<std::string> names = connection.columns("EXPLAIN " + shape.example);
    for (const Row& row : connection.rows("EXPLAIN " + shape.example)) {
      std::string line = "     ";
      for (std::size_t i = 0; i < row.size() && i < names.size(); ++i) {
        // Drops the columns that say little here and the cells that rows() filled with the text
        // NULL, leaving name=value pairs for the rest.
        if (names[i] == "id" || names[i] == "select_type" || row[i] == "NULL") continue;
        line += " " + names[i] + "=" + row[i];
      }
      report("%s\n", to_utf8(line).c_str());
    }
  }
}

}  // namespace kq::bench
