// The data-scale figure: the same employee-month scored while kqgl_sxb holds more and more rows
// of other employees and months, each size in its own database, runs interleaved across them.
#include <algorithm>
#include <string>

#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "data/schema.h"
#include "data/text.h"
#include "host/demo/demo_data.h"

namespace kq::bench {
namespace {

constexpr long filler_chunk = 200'000;
constexpr int filler_employees = 20'000;

// Filler rows numbered [first, last]: employees F00000..F19999, punch times spread over the
// years 2004 to 2008 (so also over the scored month), both punch categories.
std::string filler_insert(long first, long last) {
  using namespace schema;
  return join({"INSERT INTO ", punches, " (`", punch_employee, "`,`", punch_time, "`,`", punch_shift, "`,`",
               punch_category, "`) SELECT CONCAT('F', LPAD(seq MOD ", std::to_string(filler_employees),
               ", 5, '0')), TIMESTAMP('2004-01-01') + INTERVAL ((seq * 7919) MOD 2629440) MINUTE, 'S1', "
               "IF(seq MOD 2 = 0, '1', '2') FROM seq_",
               std::to_string(first), "_to_", std::to_string(last)});
}

// Seven years of the scored employee's own punches before the scored month (two a day).
std::string own_history_insert(const std::string& employee) {
  using namespace schema;
  return join({"INSERT INTO ", punches, " (`", punch_employee, "`,`", punch_time, "`,`", punch_shift, "`,`",
               punch_category, "`) SELECT '", employee,
               "', TIMESTAMP('2000-01-01') + INTERVAL (seq DIV 2) DAY + INTERVAL IF(seq MOD 2 = 0, 530, 1030) "
               "MINUTE, 'S1', IF(seq MOD 2 = 0, '1', '2') FROM seq_0_to_5113"});
}

long punch_rows(const Connection& connection) {
  return std::stol(connection.value(join({"SELECT COUNT(*) FROM ", schema::punches})));
}

// Fills kqgl_sxb of `database` with filler rows up to `total` rows.
void top_up_punches(const std::string& socket, const std::string& database, long total) {
  const Connection connection(socket, database);
  long filled = 0;
  for (long rows = punch_rows(connection); rows < total; rows = punch_rows(connection)) {
    const long count = std::min(filler_chunk, total - rows);
    connection.execute(filler_insert(filled + 1, filled + count));
    filled += count;
  }
  connection.execute(join({"ANALYZE TABLE ", schema::punches}));
}

struct ScaleCase {
  std::string label;
  Workload workload;
  std::vector<double> seconds;
};

std::vector<ScaleCase> prepare_cases(const Workload& workload, const Connection& admin, const Options& options) {
  demo::DemoOptions demo;
  demo.employees = 48;
  demo.months = 1;
  std::vector<ScaleCase> cases;
  for (const long rows : options.scale_rows) {
    Workload sized = workload;
    sized.database = "kq_bench_scale_" + std::to_string(rows);
    build_demo_database(admin, workload.socket, sized.database, demo);
    top_up_punches(workload.socket, sized.database, rows);
    cases.push_back({std::to_string(rows) + " rows", sized, {}});
  }
  Workload history = cases.front().workload;
  history.database += "_history";
  build_demo_database(admin, workload.socket, history.database, demo);
  top_up_punches(workload.socket, history.database, options.scale_rows.front());
  Connection(workload.socket, history.database).execute(own_history_insert(workload.employee));
  cases.push_back({std::to_string(options.scale_rows.front()) + " rows + 5114 own rows of 2000-2006", history, {}});
  return cases;
}

}  // namespace

void build_demo_database(const Connection& admin, const std::string& socket, const std::string& name,
                         const demo::DemoOptions& demo) {
  admin.execute("DROP DATABASE IF EXISTS " + name);
  admin.execute("CREATE DATABASE " + name + " CHARACTER SET gbk");
  const Connection connection(socket, name);
  demo::write_demo_database(demo, [&connection](std::string_view statement) { connection.execute(statement); });
  connection.execute(join({"ANALYZE TABLE ", schema::punches}));
}

void measure_data_scale(ScoringModule& module, const Workload& workload, const Connection& admin,
                        const Options& options, Figures& figures) {
  report("\n== data scale: the same employee-month, kqgl_sxb filled with other employees' rows\n");
  std::vector<ScaleCase> cases = prepare_cases(workload, admin, options);
  std::vector<ScoringSession> sessions;
  sessions.reserve(cases.size());
  for (const ScaleCase& sized : cases) sessions.emplace_back(module, sized.workload);
  for (const ScoringSession& session : sessions) session.run();
  for (int i = 0; i < options.runs; ++i) {
    for (std::size_t c = 0; c < cases.size(); ++c) cases[c].seconds.push_back(sessions[c].timed_run());
  }
  const double smallest = summarize(cases.front().seconds).median;
  for (const ScaleCase& sized : cases) {
    const Summary timing = summarize(sized.seconds);
    report("  %-44s %s  ratio to smallest %.3f\n", sized.label.c_str(), describe(timing, 1e3, "ms").c_str(),
           timing.median / smallest);
  }
  figures.scale_ratio = summarize(cases[cases.size() - 2].seconds).median / smallest;
  report("  scale ratio (largest/smallest, goal <= 1.3): %.3f\n", figures.scale_ratio);
  const ScoringSession& largest = sessions[sessions.size() - 2];
  print_explain_of_shapes(largest.connection(), capture_run_statements(admin, largest));
  report("  (EXPLAIN above on the %s database)\n", cases[cases.size() - 2].label.c_str());
}

}  // namespace kq::bench
