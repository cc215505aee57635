#include "host/kq035/database_checks.h"

#include <mysql.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "data/datetime.h"
#include "data/query.h"
#include "data/text_encoding.h"
#include "host/kq035/messages.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

// The first value of the first row of a statement (UTF-8), NULL read as "" as the module reads
// it: nothing when it is refused, an empty optional inside when there is no row.
std::optional<std::optional<std::string>> first_row_value(const Connection& connection, const std::string& utf8_statement) {
  const std::optional<ResultSet> result = query(connection.get(), to_gbk(utf8_statement));
  if (!result || !result->has_result()) return std::nullopt;
  const ResultRow row = result->first_row();
  if (row.size() == 0) return std::optional<std::string>{};
  return std::optional<std::string>{to_utf8(row.field(0).value_or(""))};
}

std::optional<std::string> first_value(const Connection& connection, const std::string& utf8_statement) {
  return first_row_value(connection, utf8_statement).value_or(std::nullopt);
}

std::optional<bool> flag(const Connection& connection, const std::string& statement) {
  const auto value = first_value(connection, statement);
  if (!value) return std::nullopt;
  return *value != "0";
}

std::string literal(const Connection& connection, const std::string& utf8) { return to_utf8(connection.quote(to_gbk(utf8))); }

}  // namespace

const std::vector<TableColumns>& module_tables() {
  static const std::vector<TableColumns> tables{
      {"kqgl_xxrq", {"假日开始时间", "假日结束时间"}},
      {"kqgl_mqry", {"免签人员编号"}},
      {"kqgl_sxb", {"员工编号", "打卡时间", "班型编号", "班型类别"}},
      {"kqgl_pdyy", {"员工编号", "班型编号"}},
      {"kqgl_bx", {"id", "工作日", "班型内容"}},
      {"personmanage_sort", {"分类项", "类别编号", "类别备注"}},
      {"kqgl_qqfs", {"全勤分数"}},
      {"kqgl_fsgz", {"类别名称", "符号表达式", "正负分", "分数表达式"}},
  };
  return tables;
}

std::optional<bool> employee_has_record(const Connection& connection, const std::string& employee) {
  const std::string id = literal(connection, employee);
  return flag(connection, "SELECT EXISTS (SELECT 1 FROM kqgl_sxb WHERE `员工编号` = " + id +
                              ") OR EXISTS (SELECT 1 FROM kqgl_pdyy WHERE `员工编号` = " + id +
                              ") OR EXISTS (SELECT 1 FROM kqgl_mqry WHERE `免签人员编号` = " + id + ")");
}

std::optional<bool> period_has_punches(const Connection& connection, const Period& period) {
  return flag(connection, "SELECT EXISTS (SELECT 1 FROM kqgl_sxb WHERE `打卡时间` >= " +
                              literal(connection, datetime_to_text(period.start)) + " AND `打卡时间` < " +
                              literal(connection, datetime_to_text(period.end + 1)) + ")");
}

std::optional<std::string> latest_punch_month(const Connection& connection) {
  const auto month = first_value(connection, "SELECT LEFT(MAX(`打卡时间`), 7) FROM kqgl_sxb");
  if (!month || month->size() != 7 || (*month)[4] != '-') return std::nullopt;
  for (const std::size_t at : {0, 1, 2, 3, 5, 6}) {
    if ((*month)[at] < '0' || (*month)[at] > '9') return std::nullopt;
  }
  const int number = std::stoi(month->substr(5));
  if (number < 1 || number > 12) return std::nullopt;
  return month;
}

std::optional<std::string> attendance_checksums(const Connection& connection) {
  std::string statement = "CHECKSUM TABLE ";
  for (const TableColumns& table : module_tables()) {
    statement += std::string(statement.back() == ' ' ? "" : ", ") + table.table;
  }
  const std::string gbk = to_gbk(statement);
  if (mysql_real_query(connection.get(), gbk.data(), gbk.size()) != 0) return std::nullopt;
  const StoredResult result(mysql_store_result(connection.get()));
  if (result == nullptr || mysql_num_fields(result.get()) < 2) return std::nullopt;
  std::string checksums;
  while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
    checksums += std::string(row[1] == nullptr ? "none" : row[1]) + " ";
  }
  return checksums;
}

std::optional<std::string> category_remark(const Connection& connection, const std::string& category) {
  return first_value(connection, "SELECT `类别备注` FROM personmanage_sort WHERE `分类项` = 'bxlb' AND `类别编号` = " +
                                     literal(connection, category) + " LIMIT 1");
}

std::optional<std::string> refused_table(const Connection& connection) {
  const auto refusal = [&connection](const std::string& statement) -> std::optional<std::string> {
    if (!query(connection.get(), to_gbk(statement))) return to_utf8(mysql_error(connection.get()));
    return std::nullopt;
  };
  for (const TableColumns& table : module_tables()) {
    const std::string from = std::string(" FROM ") + table.table + " LIMIT 0";
    if (const auto refused = refusal("SELECT 1" + from)) {
      return report::tr_format("table {table}: {reason}", fmt::arg("table", table.table), fmt::arg("reason", *refused));
    }
    for (const char* column : table.columns) {
      if (const auto refused = refusal(std::string("SELECT `") + column + "`" + from)) {
        return report::tr_format("column {column} of {table}: {reason}", fmt::arg("column", column),
                                 fmt::arg("table", table.table), fmt::arg("reason", *refused));
      }
    }
  }
  return std::nullopt;
}

std::optional<DayShiftSources> day_shift_sources(const Connection& connection, const std::string& employee,
                                                 const std::string& date_key) {
  const std::string id = literal(connection, employee);
  const auto punch = first_row_value(connection, "SELECT `班型编号` FROM kqgl_sxb WHERE `打卡时间` LIKE " +
                                                     literal(connection, date_key + "%") + " AND `员工编号` = " + id);
  const auto assignment = first_row_value(connection, "SELECT `班型编号` FROM kqgl_pdyy WHERE `员工编号` = " + id);
  if (!punch || !assignment) return std::nullopt;
  return DayShiftSources{*punch, *assignment};
}

std::optional<long> free_connections(const Connection& connection) {
  const auto most = first_value(connection, "SELECT @@max_connections");
  const auto connected = first_value(connection, "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
                                                 " WHERE VARIABLE_NAME = 'THREADS_CONNECTED'");
  if (!most || !connected) return std::nullopt;
  long free = std::stol(*most) - std::stol(*connected);
  const auto per_user = first_value(connection, "SELECT @@max_user_connections");
  const auto own = first_value(connection, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = SUBSTRING_INDEX(USER(), '@', 1)");
  if (per_user && own && std::stol(*per_user) > 0) free = std::min(free, std::stol(*per_user) - std::stol(*own));
  return std::max(free, 0L);
}

void hint_unknown_employee(const Connection& connection, const std::string& employee) {
  if (employee_has_record(connection, employee) == false) {
    warn(report::tr_format("no record of {employee} in this database: is the id right?", fmt::arg("employee", employee)));
  }
}

std::optional<std::string> no_punches_warning(const Connection& connection, const Period& period) {
  if (period_has_punches(connection, period) != false) return std::nullopt;
  return report::tr_format("the period {first} to {last} holds no punch records", fmt::arg("first", reader_day(period.start)),
                           fmt::arg("last", reader_day(period.end)));
}

void warn_period_without_punches(const Connection& connection, const Period& period) {
  if (const auto warning = no_punches_warning(connection, period)) warn(*warning);
}

void explain_empty_answer(const Connection& connection) {
  if (mysql_ping(connection.get()) != 0) {
    warn(report::tr("the connection to the server was lost"));
  } else if (const auto refusal = refused_table(connection)) {
    warn(report::tr_format("the server refused {refusal} (kq035 check lists every problem of the database)", fmt::arg("refusal", *refusal)));
  } else {
    warn(report::tr("the eight attendance tables and their columns can all be read: a rule expression of kqgl_fsgz may be "
                    "what the server refused (kq035 check evaluates every rule)"));
  }
}

}  // namespace kq::tool
