// month, demo and db: the whole database, the demo data and the demo server.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "host/kq035/commands.h"
#include "host/kq035/demo_server.h"
#include "host/text_encoding.h"
#include "host/kq035/month_output.h"
#include "host/kq035/month_report.h"

namespace kq::tool {
namespace {

std::string formatted(const std::vector<MonthRow>& rows, MonthFormat format) {
  switch (format) {
    case MonthFormat::table: return month_table(rows);
    case MonthFormat::csv: return month_csv(rows);
    case MonthFormat::json: return month_json(rows);
  }
  return "";
}

std::string backquoted(const std::string& name) {
  std::string quoted = "`";
  for (const char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
  return quoted + "`";
}

}  // namespace

int month_command(const CommonOptions& options, const Period& period, int jobs, MonthFormat format) {
  const MonthRequest request{resolve_target(options.connection), module_path_of(options), to_gbk(options.operator_id),
                             period,
                             jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                             isatty(STDERR_FILENO) == 1};
  const std::vector<MonthRow> rows = score_every_employee(request);
  print(formatted(rows, format));
  const auto failed = std::count_if(rows.begin(), rows.end(), [](const MonthRow& row) { return row.status == "failed"; });
  if (failed != 0) warn(fmt::format("{} of {} employees could not be scored", failed, rows.size()));
  return failed == 0 ? 0 : 1;
}

int demo_command(const CommonOptions& options, const demo::DemoOptions& demo_options) {
  ConnectionTarget target = resolve_target(options.connection, DemoDatabase::leave_as_is);
  const std::string database = target.database.empty() ? target.fallback_database : target.database;
  target.database.clear();
  target.fallback_database.clear();
  const auto started = std::chrono::steady_clock::now();
  const Connection connection(target);
  connection.execute(to_gbk("CREATE DATABASE IF NOT EXISTS " + backquoted(database) + " CHARACTER SET gbk"));
  connection.use_database(database);
  demo::write_demo_database(demo_options, [&connection](std::string_view statement) { connection.execute(statement); });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  warn(fmt::format("demo database {}: {} employees, {} months from {}-{:02} (seed {}) in {:.2f} s", database,
                   demo_options.employees, demo_options.months, demo_options.first_year, demo_options.first_month,
                   demo_options.seed, took.count()));
  return 0;
}

int db_command(const std::string& action) {
  if (action == "start") {
    ensure_demo_server_running();
    print(demo_server_status().line + "\n");
  } else if (action == "stop") {
    print(stop_demo_server() + "\n");
  } else {
    const DemoServerStatus status = demo_server_status();
    print(status.line + "\n");
    if (!status.running) return 3;
  }
  return 0;
}

}  // namespace kq::tool
