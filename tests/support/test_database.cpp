#include "tests/support/test_database.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "data/schema.h"
#include "data/text.h"
#include "host/attendance_schema.h"

namespace kq::test {

std::string test_socket() {
  const char* dir = std::getenv("KQ_TEST_DB_DIR");
  if (dir == nullptr) throw std::runtime_error("KQ_TEST_DB_DIR is not set: run the tests with ctest");
  std::ifstream file(std::string(dir) + "/socket");
  std::string socket;
  std::getline(file, socket);
  return socket;
}

namespace {

// The registry of the common-service library that the module also loads.
template <typename Function>
Function* registry_function(const char* name) {
  static void* library = dlopen("dll_Castrel.so", RTLD_NOW);
  if (library == nullptr) throw std::runtime_error("dll_Castrel.so cannot be loaded");
  return reinterpret_cast<Function*>(dlsym(library, name));
}

std::string fresh_database_name() {
  static std::atomic<int> counter{0};
  return "kq_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

// A GBK connection, or null with the server's error in `error`.
MYSQL* try_connect(const std::string& database, std::string& error) {
  MYSQL* connection = mysql_init(nullptr);
  mysql_options(connection, MYSQL_SET_CHARSET_NAME, "gbk");
  const std::string socket = test_socket();
  if (mysql_real_connect(connection, nullptr, "root", "", database.empty() ? nullptr : database.c_str(), 0,
                         socket.c_str(), 0) == nullptr) {
    error = mysql_error(connection);
    mysql_close(connection);
    return nullptr;
  }
  return connection;
}

}  // namespace

MYSQL* connect_to_test_server(const std::string& database) {
  std::string error;
  MYSQL* connection = try_connect(database, error);
  if (connection == nullptr) throw std::runtime_error("cannot connect to the test server: " + error);
  return connection;
}

TestDatabase::TestDatabase() : name_(fresh_database_name()) {
  MYSQL* admin = connect_to_test_server();
  const std::string create = "CREATE DATABASE " + name_ + " CHARACTER SET gbk";
  const bool created = mysql_query(admin, create.c_str()) == 0;
  mysql_close(admin);
  if (!created) throw std::runtime_error("cannot create " + name_);
  connection_ = connect_to_test_server(name_);
  for (const std::string& statement : attendance_schema_statements()) exec(statement);
  handle_ = registry_function<int32_t(MYSQL*)>("kq_connection_register")(connection_);
}

// Also when a test stopped the server: then there is nothing left to drop.
TestDatabase::~TestDatabase() {
  registry_function<void(int32_t)>("kq_connection_unregister")(handle_);
  mysql_close(connection_);
  std::string error;
  if (MYSQL* admin = try_connect("", error)) {
    mysql_query(admin, ("DROP DATABASE IF EXISTS " + name_).c_str());
    mysql_close(admin);
  }
}

void TestDatabase::reconnect() {
  registry_function<void(int32_t)>("kq_connection_unregister")(handle_);
  mysql_close(connection_);
  connection_ = connect_to_test_server(name_);
  handle_ = registry_function<int32_t(MYSQL*)>("kq_connection_register")(connection_);
}

void TestDatabase::exec(std::string_view sql) const {
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) {
    throw std::runtime_error(std::string("statement failed: ") + mysql_error(connection_) + ": " + std::string(sql));
  }
  if (MYSQL_RES* result = mysql_store_result(connection_)) mysql_free_result(result);
}

std::string TestDatabase::value(std::string_view sql) const {
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) return "<error>";
  MYSQL_RES* result = mysql_store_result(connection_);
  if (result == nullptr) return "<none>";
  MYSQL_ROW row = mysql_fetch_row(result);
  std::string text = row == nullptr || row[0] == nullptr ? "<none>" : row[0];
  mysql_free_result(result);
  return text;
}

std::string TestDatabase::quote(std::string_view text) const {
  std::string escaped(2 * text.size() + 1, '\0');
  escaped.resize(mysql_real_escape_string(connection_, escaped.data(), text.data(), text.size()));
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

void TestDatabase::rule(std::string_view kind, std::string_view condition, std::string_view sign,
                        std::string_view amount) const {
  exec(join({"INSERT INTO ", schema::rules, " (`", schema::rule_kind, "`, `", schema::rule_condition, "`, `",
             schema::rule_sign, "`, `", schema::rule_amount, "`) VALUES (", quote(kind), ", ", quote(condition),
             ", ", quote(sign), ", ", quote(amount), ")"}));
}

}  // namespace kq::test
