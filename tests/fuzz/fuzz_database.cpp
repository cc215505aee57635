#include "tests/fuzz/fuzz_database.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "data/schema.h"
#include "data/text.h"
#include "host/attendance_schema.h"

namespace kq::fuzz {
namespace {

using RegisterFn = int32_t(MYSQL*);
using UnregisterFn = void(int32_t);

// The items with ", " between them.
std::string comma_separated(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) list += (i == 0 ? "" : ", ") + items[i];
  return list;
}

}  // namespace

FuzzDatabase::FuzzDatabase(std::string socket)
    : socket_(std::move(socket)), name_("kq_fuzz_" + std::to_string(getpid())) {
  auto* register_connection = common_.function<RegisterFn>("kq_connection_register");
  if (register_connection == nullptr) throw std::runtime_error("dll_Castrel.so has no connection registry");
  exec(connect(nullptr), "CREATE DATABASE " + name_ + " CHARACTER SET gbk");
  connection_ = connect(name_.c_str());
  for (const std::string& statement : attendance_schema_statements()) exec(connection_, statement);
  add_fixture();
  handle_ = register_connection(connection_.get());
}

FuzzDatabase::~FuzzDatabase() {
  if (auto* unregister = common_.function<UnregisterFn>("kq_connection_unregister")) unregister(handle_);
  connection_.reset();
  try {
    exec(connect(nullptr), "DROP DATABASE IF EXISTS " + name_);
  } catch (const std::runtime_error&) {
    // The server went first: its data directory goes with it.
  }
}

FuzzDatabase::Connection FuzzDatabase::connect(const char* database) const {
  Connection connection(mysql_init(nullptr));
  if (connection == nullptr) throw std::runtime_error("mysql_init failed");
  mysql_options(connection.get(), MYSQL_SET_CHARSET_NAME, "gbk");
  if (mysql_real_connect(connection.get(), nullptr, "root", "", database, 0, socket_.c_str(), 0) == nullptr) {
    throw std::runtime_error("cannot connect to " + socket_ + ": " + mysql_error(connection.get()));
  }
  return connection;
}

void FuzzDatabase::exec(const Connection& connection, const std::string& statement) const {
  if (mysql_real_query(connection.get(), statement.data(), statement.size()) != 0) {
    throw std::runtime_error("statement failed: " + std::string(mysql_error(connection.get())));
  }
  if (MYSQL_RES* result = mysql_store_result(connection.get())) mysql_free_result(result);
}

std::string FuzzDatabase::quote(std::string_view text) const {
  std::string escaped(2 * text.size() + 1, '\0');
  escaped.resize(mysql_real_escape_string(connection_.get(), escaped.data(), text.data(), text.size()));
  return "'" + escaped + "'";
}

void FuzzDatabase::insert(const char* table, std::initializer_list<const char*> columns,
                          std::initializer_list<std::string_view> values) const {
  std::vector<std::string> quoted_columns;
  for (const char* column : columns) quoted_columns.push_back(join({"`", column, "`"}));
  std::vector<std::string> quoted_values;
  for (const std::string_view value : values) quoted_values.push_back(quote(value));
  exec(connection_, join({"INSERT INTO ", table, " (", comma_separated(quoted_columns), ") VALUES (",
                          comma_separated(quoted_values), ")"}));
}

// January 2007 of one employee on a weekday shift with a weekend shift on one Saturday: on time,
// late, early and missed punches, a holiday period, both punch categories and rules of each kind.
void FuzzDatabase::add_fixture() const {
  using namespace schema;
  for (const auto& [start, end] : {std::pair{"2007-01-01", "2007-01-03"}, std::pair{"2007-01-22", "2007-01-22"}}) {
    insert(holidays, {holiday_start, holiday_end}, {start, end});
  }
  insert(exempt, {exempt_employee}, {fixture_exempt_employee});
  insert(shifts, {shift_id, shift_workdays, shift_content}, {"B01", "23456", "1,8时30分:2,17时30分"});
  insert(shifts, {shift_id, shift_workdays, shift_content}, {"B02", "17", "1,9时:2,12时"});
  insert(assignments, {assignment_employee, assignment_shift}, {fixture_employee, "B01"});
  for (const auto& [time, shift, category] :
       {std::tuple{"2007-01-04 08:25:00", "B01", "1"}, std::tuple{"2007-01-04 17:35:00", "B01", "2"},
        std::tuple{"2007-01-05 08:41:00", "B01", "1"}, std::tuple{"2007-01-05 17:10:00", "B01", "2"},
        std::tuple{"2007-01-06 09:05:00", "B02", "1"}, std::tuple{"2007-01-08 08:30:00", "B01", "1"}}) {
    insert(punches, {punch_employee, punch_time, punch_shift, punch_category}, {fixture_employee, time, shift, category});
  }
  for (const auto& [key, id, remark] :
       {std::tuple{"bxlb", "1", "上班"}, std::tuple{"bxlb", "2", "下班"}, std::tuple{"xb", "1", "男"}}) {
    insert(categories, {category_key, category_id, category_remark}, {key, id, remark});
  }
  insert(full_score, {full_score_value}, {"100"});
  for (const auto& [kind, condition, sign, amount] :
       {std::tuple{"迟到", "N>=1 AND N<3", "减", "N*2"}, std::tuple{"迟到", "N>=3", "减", "10"},
        std::tuple{"早退", "CASE WHEN N>0 THEN 1 ELSE 0 END", "减", "N*3"}, std::tuple{"未打卡", "N=0", "加", "5"},
        std::tuple{"未打卡", "N>0 AND 'N'='N'", "减", "N"}}) {
    insert(rules, {rule_kind, rule_condition, rule_sign, rule_amount}, {kind, condition, sign, amount});
  }
}

std::unique_ptr<FuzzDatabase> database_from_environment() {
  const char* socket = std::getenv("KQ_FUZZ_SOCKET");
  if (socket == nullptr || *socket == '\0') return nullptr;
  return std::make_unique<FuzzDatabase>(socket);
}

}  // namespace kq::fuzz
