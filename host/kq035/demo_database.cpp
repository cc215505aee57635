#include "host/kq035/demo_database.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "data/schema.h"
#include "data/text_encoding.h"
#include "host/kq035/messages.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

std::string backquoted(const std::string& name) {
  std::string quoted = "`";
  for (const char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
  return quoted + "`";
}

// The tables that demo data consists of: the eight attendance tables and the marker.
std::vector<std::string> demo_tables() {
  std::vector<std::string> tables(std::begin(schema::attendance_tables), std::end(schema::attendance_tables));
  tables.emplace_back(demo_marker_table);
  return tables;
}

std::vector<std::string> tables_of(const Connection& connection, const std::string& database) {
  return connection.first_column("SELECT table_name FROM information_schema.tables WHERE table_schema=" +
                                 connection.quote(to_gbk(database)) + " ORDER BY table_name");
}

// The staging database of a target: one name for each target, so that a staging database left
// by an interrupted run is dropped by the next one.
std::string staging_name(const std::string& database) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const unsigned char c : database) hash = (hash ^ c) * 1099511628211ULL;
  return fmt::format("kq035_staging_{:016x}", hash);
}

void fill_staging(const Connection& connection, const std::string& staging, const demo::DemoOptions& options) {
  connection.execute("DROP DATABASE IF EXISTS " + backquoted(staging));
  connection.execute("CREATE DATABASE " + backquoted(staging) + " CHARACTER SET gbk");
  connection.use_database(staging);
  demo::write_demo_database(options, [&connection](std::string_view statement) { connection.execute(statement); });
  connection.execute(fmt::format("CREATE TABLE {} (`note` VARCHAR(128) NOT NULL) ENGINE=InnoDB", demo_marker_table));
  connection.execute(fmt::format("INSERT INTO {} VALUES ('demo data made by kq035 demo, which may replace it')",
                                 demo_marker_table));
}

// One RENAME TABLE: each old demo table of the target into the staging database, each new one
// from there into the target.
std::string swap_statement(const std::string& target, const std::vector<std::string>& existing,
                           const std::string& staging) {
  std::string statement = "RENAME TABLE ";
  const char* separator = "";
  for (const std::string& table : demo_tables()) {
    if (std::find(existing.begin(), existing.end(), table) != existing.end()) {
      statement += fmt::format("{}{}.{} TO {}.{}", separator, target, table, backquoted(staging), "kq035_old_" + table);
      separator = ", ";
    }
    statement += fmt::format("{}{}.{} TO {}.{}", separator, backquoted(staging), table, target, table);
    separator = ", ";
  }
  return statement;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

DemoFill classify(const std::vector<std::string>& tables) {
  if (tables.empty()) return DemoFill::absent_or_empty;
  if (std::find(tables.begin(), tables.end(), demo_marker_table) != tables.end()) return DemoFill::made_by_kq035;
  return DemoFill::foreign;
}

}  // namespace

DemoFill inspect_for_demo(const Connection& connection, const std::string& database) {
  return classify(tables_of(connection, database));
}

void write_demo(const Connection& connection, const std::string& database, const demo::DemoOptions& options,
                bool replace) {
  const std::vector<std::string> tables = tables_of(connection, database);
  std::vector<std::string> replaced;
  for (const std::string& table : demo_tables()) {
    if (std::find(tables.begin(), tables.end(), table) != tables.end()) replaced.push_back(table);
  }
  if (classify(tables) == DemoFill::foreign) {
    if (!replace) {
      const std::string dropped = replaced.empty() ? report::tr("nothing of it")
                                                   : report::tr_format("its tables {tables}", fmt::arg("tables", listed(replaced)));
      throw ToolError(report::tr_format(
          "the database {database} holds tables that kq035 did not make ({tables}); kq035 demo fills only a database of its "
          "own or an empty one: give --replace to drop {dropped} and fill it with demo data",
          fmt::arg("database", database), fmt::arg("tables", listed(tables)), fmt::arg("dropped", dropped)));
    }
    warn(report::tr_format("--replace: the tables {tables} of the database {database} will be dropped",
                           fmt::arg("tables", replaced.empty() ? report::tr("(none)") : listed(replaced)),
                           fmt::arg("database", database)));
  }
  const std::string staging = staging_name(database);
  fill_staging(connection, staging, options);
  const std::string target = to_gbk(backquoted(database));
  connection.execute("CREATE DATABASE IF NOT EXISTS " + target + " CHARACTER SET gbk");
  connection.execute(swap_statement(target, replaced, staging));
  connection.execute("DROP DATABASE " + backquoted(staging));
  connection.use_database(database);
}

}  // namespace kq::tool
