#include "tests/fuzz/fuzz_database.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "data/query.h"
#include "data/schema.h"
#include "data/text.h"
#include "host/attendance_schema.h"
#include "host/support/statements.h"

namespace kq::fuzz {
namespace {

// The items with ", " between them.
std::string comma_separated(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) list += (i == 0 ? "" : ", ") + items[i];
  return list;
}

}  // namespace

FuzzDatabase::FuzzDatabase(std::string socket)
    : socket_(std::move(socket)), name_("kq_fuzz_" + std::to_string(getpid())) {
  support::execute_statement(connect("").get(), "CREATE DATABASE " + name_ + " CHARACTER SET gbk");
  connection_ = connect(name_);
  for (const std::string& statement : attendance_schema_statements()) {
    support::execute_statement(connection_.get(), statement);
  }
  add_fixture();
  handle_.emplace(connection_.get());
}

FuzzDatabase::~FuzzDatabase() {
  handle_.reset();
  connection_.reset();
  try {
    support::execute_statement(connect("").get(), "DROP DATABASE IF EXISTS " + name_);
  } catch (const std::runtime_error&) {
    // The server went first: its data directory goes with it.
  }
}

support::ConnectionPointer FuzzDatabase::connect(const std::string& database) const {
  try {
    return support::open_gbk_connection({.socket = socket_, .user = "root", .database = database});
  } catch (const support::ConnectionError& error) {
    throw std::runtime_error("cannot connect to " + socket_ + ": " + error.what());
  }
}

void FuzzDatabase::insert(const char* table, std::initializer_list<const char*> columns,
                          std::initializer_list<std::string_view> values) const {
  std::vector<std::string> quoted_columns;
  for (const char* column : columns) quoted_columns.push_back(join({"`", column, "`"}));
  std::vector<std::string> quoted_values;
  for (const std::string_view value : values) quoted_values.push_back(string_literal(connection_.get(), value));
  support::execute_statement(connection_.get(), join({"INSERT INTO ", table, " (", comma_separated(quoted_columns),
                                                      ") VALUES (", comma_separated(quoted_values), ")"}));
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
