// Every call of the MySQL client library goes through this table, so that the module and the
// host stand-ins always use the functions of the library that owns the host's connection.
#pragma once

#include <mysql.h>

namespace kq {

struct ClientApi {
  decltype(&mysql_real_query) real_query = nullptr;
  decltype(&mysql_store_result) store_result = nullptr;
  decltype(&mysql_use_result) use_result = nullptr;
  decltype(&mysql_free_result) free_result = nullptr;
  decltype(&mysql_num_rows) num_rows = nullptr;
  decltype(&mysql_num_fields) num_fields = nullptr;
  decltype(&mysql_fetch_field_direct) fetch_field_direct = nullptr;
  decltype(&mysql_fetch_row) fetch_row = nullptr;
  decltype(&mysql_fetch_lengths) fetch_lengths = nullptr;
  decltype(&mysql_real_escape_string) real_escape_string = nullptr;
  decltype(&mysql_errno) error_number = nullptr;
  decltype(&mysql_get_server_info) get_server_info = nullptr;

  // True when every function was found.
  bool complete() const noexcept;
};

// The client library's functions: on Linux the linked libmariadb; on Windows those of the client
// library that the host process has loaded (libmysql.dll, else libmariadb.dll).
const ClientApi& client_api() noexcept;

}  // namespace kq
