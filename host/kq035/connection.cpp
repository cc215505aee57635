#include "host/kq035/connection.h"

#include <fmt/format.h>
#include <mysql.h>

#include "host/kq035/connection_registry.h"
#include "host/kq035/tool_error.h"
#include "host/text_encoding.h"

namespace kq::tool {
namespace {

const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A database name as the server reads it on a GBK connection.
std::string gbk_name(const std::string& name) {
  const auto gbk = exactly_to_gbk(name);
  if (!gbk) throw ToolError("the database name " + name + " holds characters that GBK cannot hold");
  return *gbk;
}

void set_options(MYSQL* connection, const ConnectionTarget& target) {
  if (!target.defaults_file.empty()) {
    mysql_options(connection, MYSQL_READ_DEFAULT_FILE, target.defaults_file.c_str());
    mysql_options(connection, MYSQL_READ_DEFAULT_GROUP, "kq035");
  }
  mysql_options(connection, MYSQL_SET_CHARSET_NAME, "gbk");
  const unsigned int timeout_seconds = 10;
  mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &timeout_seconds);
}

}  // namespace

void Connection::Close::operator()(MYSQL* connection) const noexcept { mysql_close(connection); }

Connection::Connection(const ConnectionTarget& target) : connection_(mysql_init(nullptr)) {
  if (connection_ == nullptr) throw ToolError("cannot connect to " + target.description + ": out of memory");
  set_options(get(), target);
  const char* password = target.password ? target.password->c_str() : nullptr;
  const std::string database = gbk_name(target.database);
  if (mysql_real_connect(get(), or_null(target.host), or_null(target.user), password, or_null(database),
                         target.port, or_null(target.socket), 0) == nullptr) {
    throw ToolError(fmt::format("cannot connect to {}: {}", target.description, mysql_error(get())));
  }
  if (get()->db == nullptr && !target.fallback_database.empty()) use_database(target.fallback_database);
}

Connection::~Connection() {
  if (handle_ != 0) unregister_connection(handle_);
}

int32_t Connection::handle() {
  if (handle_ == 0) handle_ = register_connection(get());
  return handle_;
}

void Connection::execute(std::string_view statement) const {
  if (mysql_real_query(get(), statement.data(), statement.size()) != 0) {
    throw ToolError(fmt::format("the server refused a statement: {}", mysql_error(get())));
  }
  if (MYSQL_RES* result = mysql_store_result(get())) mysql_free_result(result);
}

std::string Connection::quote(std::string_view text) const {
  std::string escaped(2 * text.size() + 1, '\0');
  escaped.resize(mysql_real_escape_string(get(), escaped.data(), text.data(), static_cast<unsigned long>(text.size())));
  return "'" + escaped + "'";
}

void Connection::use_database(const std::string& name) const {
  if (mysql_select_db(get(), gbk_name(name).c_str()) != 0) {
    throw ToolError(fmt::format("cannot use the database {}: {}", name, mysql_error(get())));
  }
}

}  // namespace kq::tool
