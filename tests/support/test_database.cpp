/*
 * Creates a separate database for each TestDatabase, fills it with the attendance tables and drops
 * it at the end. Creating and dropping go through short-lived connections of their own, while the
 * statements of a test share connection_, which handle_ registers for the host libraries. The row
 * builders all quote their values and go through exec(), so a failed insert throws and ends the
 * test's setup.
 */
#include "tests/support/test_database.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "data/schema.h"
#include "data/stored_result.h"
#include "data/text.h"
#include "host/attendance_schema.h"
#include "host/support/statements.h"

namespace kq::test {

std::string test_socket() {
  const char* dir = std::getenv("KQ_TEST_DB_DIR");
  if (dir == nullptr) throw std::runtime_error("KQ_TEST_DB_DIR is not set: run the tests with ctest");
  std::ifstream file(std::string(dir) + "/socket");
  std::string socket;
  // getline drops the line end. If the file can't be read, the result is an empty string.
  std::getline(file, socket);
  return socket;
}

namespace {

// The process id keeps test programs running side by side apart, and the counter separates
// databases within one program: process 4711 gets kq_test_4711_0, then kq_test_4711_1.
std::string fresh_database_name() {
  static std::atomic<int> counter{0};
  return "kq_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

}  // namespace

support::ConnectionPointer connect_to_test_server(const std::string& database) {
  try {
    return support::open_gbk_connection({.socket = test_socket(), .user = "root", .database = database});
  } catch (const support::ConnectionError& error) {
    // Becomes a std::runtime_error, the type that ~TestDatabase catches when the server is gone.
    throw std::runtime_error(std::string("cannot connect to the test server: ") + error.what());
  }
}

TestDatabase::TestDatabase() : name_(fresh_database_name()) {
  // Connects without a database name, because the database doesn't exist until this statement has
  // run.
  support::execute_statement(connect_to_test_server().get(), "CREATE DATABASE " + name_ + " CHARACTER SET gbk");
  connect();
  for (const std::string& statement : attendance_schema_statements()) exec(statement);
}

// Also when a test stopped the server: then there is nothing left to drop.
TestDatabase::~TestDatabase() {
  // The handle goes before the connection it was made from, and both go before the drop.
  handle_.reset();
  connection_.reset();
  try {
    support::execute_statement(connect_to_test_server().get(), "DROP DATABASE IF EXISTS " + name_);
  } catch (const std::runtime_error&) {
    // The server is gone, and its databases with it.
  }
}

// Also serves reconnect(), so it first releases the old handle and then the old connection. The
// new handle can only be made once connection_ holds the new connection.
void TestDatabase::connect() {
  handle_.reset();
  connection_.reset();
  connection_ = connect_to_test_server(name_);
  handle_.emplace(connection());
}

void TestDatabase::reconnect() { connect(); }

void TestDatabase::exec(std::string_view sql) const {
  try {
    support::execute_statement(connection(), sql);
  } catch (const support::StatementError& error) {
    throw std::runtime_error(std::string("statement failed: ") + error.what() + ": " + std::string(sql));
  }
}

// A failed statement gives "<error>" instead of throwing, so a test can compare the outcome as
// plain text.
std::string TestDatabase::value(std::string_view sql) const {
  try {
    return std::string(support::run_statement(connection(), sql).first_row().field(0).value_or("<none>"));
  } catch (const support::StatementError&) {
    return "<error>";
  }
}

// The sorted name list shows tables created or dropped, and the checksums show changed rows.
// Sorting keeps the text the same from one call to the next.
std::string TestDatabase::tables_and_checksums() const {
  std::string state = value("SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables "
                            "WHERE table_schema=database()");
  std::string statement = "CHECKSUM TABLE ";
  // Empty for the first table and ", " afterwards, so tables a and b give "CHECKSUM TABLE a, b".
  const char* separator = "";
  for (const char* table : schema::attendance_tables) {
    statement.append(separator).append(table);
    separator = ", ";
  }
  if (mysql_query(connection(), statement.c_str()) != 0) return "checksums refused: " + state;
  const StoredResult result(mysql_store_result(connection()));
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    // The server reports a NULL checksum for a table that doesn't exist, and appending a null
    // pointer to a string would be undefined.
    state += std::string(" ") + row[0] + "=" + (row[1] ? row[1] : "NULL");
  }
  return state;
}

std::string TestDatabase::quote(std::string_view text) const {
  // mysql_real_escape_string may double every byte and adds a terminating zero, so it needs 2n+1
  // bytes: 5 for "E1". The resize then cuts the buffer to the length really written, here 2.
  std::string escaped(2 * text.size() + 1, '\0');
  // Escaping follows the connection's character set. In GBK the second byte of a character can
  // equal a backslash, which must not be escaped by itself.
  escaped.resize(mysql_real_escape_string(connection(), escaped.data(), text.data(), text.size()));
  return "'" + escaped + "'";
}

void TestDatabase::holiday(std::string_view start, std::string_view end) const {
  exec(join({"INSERT INTO ", schema::holidays, " (`", schema::holiday_start, "`, `", schema::holiday_end,
             "`) VALUES (", quote(start), ", ", quote(end), ")"}));
}

void TestDatabase::exempt(std::string_view employee) const {
  exec(join({"INSERT INTO ", schema::exempt, " (`", schema::exempt_employee, "`) VALUES (", quote(employee), ")"}));
}

void TestDatabase::shift(std::string_view id, std::string_view workdays, std::string_view content) const {
  exec(join({"INSERT INTO ", schema::shifts, " (`", schema::shift_id, "`, `", schema::shift_workdays, "`, `",
             schema::shift_content, "`) VALUES (", quote(id), ", ", quote(workdays), ", ", quote(content), ")"}));
}

void TestDatabase::assign(std::string_view employee, std::string_view shift) const {
  exec(join({"INSERT INTO ", schema::assignments, " (`", schema::assignment_employee, "`, `",
             schema::assignment_shift, "`) VALUES (", quote(employee), ", ", quote(shift), ")"}));
}

void TestDatabase::punch(std::string_view employee, std::string_view time, std::string_view shift,
                         std::string_view category) const {
  exec(join({"INSERT INTO ", schema::punches, " (`", schema::punch_employee, "`, `", schema::punch_time, "`, `",
             schema::punch_shift, "`, `", schema::punch_category, "`) VALUES (", quote(employee), ", ", quote(time),
             ", ", quote(shift), ", ", quote(category), ")"}));
}

void TestDatabase::category(std::string_view id, std::string_view remark, std::string_view key) const {
  exec(join({"INSERT INTO ", schema::categories, " (`", schema::category_key, "`, `", schema::category_id, "`, `",
             schema::category_remark, "`) VALUES (", quote(key), ", ", quote(id), ", ", quote(remark), ")"}));
}

void TestDatabase::full_score(std::string_view score) const {
  exec(join({"INSERT INTO ", schema::full_score, " (`", schema::full_score_value, "`) VALUES (", quote(score), ")"}));
}

// Each part of the shift's content joins a category number and a time, so the ids 1 and 2 must
// match the categories written below it. No assignment, punch or rule is added; a test adds those
// it needs.
void TestDatabase::office_company() const {
  shift("S1", "23456", "1,8时30分:2,17时30分");
  category("1", "上班");
  category("2", "下班");
  full_score("100");
}

// The condition and the amount are stored as expressions over N, not as results: with "N>0" and
// "N*2", one occurrence takes off 2.
void TestDatabase::rule(std::string_view kind, std::string_view condition, std::string_view sign,
                        std::string_view amount) const {
  exec(join({"INSERT INTO ", schema::rules, " (`", schema::rule_kind, "`, `", schema::rule_condition, "`, `",
             schema::rule_sign, "`, `", schema::rule_amount, "`) VALUES (", quote(kind), ", ", quote(condition),
             ", ", quote(sign), ", ", quote(amount), ")"}));
}

}  // namespace kq::test
