// Windows: the client library's functions are looked up at run time in the client library that
// the host process has already loaded, so that the host's connection is only ever used with the
// functions of the library that made it. The module itself never loads a client library.
#include <windows.h>

#include "data/client_api.h"

namespace kq {
namespace {

// The host's client library: MySQL's libmysql.dll, else MariaDB's libmariadb.dll; null if neither is loaded.
HMODULE loaded_client_library() noexcept {
  if (HMODULE mysql = GetModuleHandleA("libmysql.dll")) return mysql;
  return GetModuleHandleA("libmariadb.dll");
}

template <typename Function>
void resolve(HMODULE library, Function& function, const char* name) noexcept {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

ClientApi resolve_client_api() noexcept {
  ClientApi api;
  HMODULE library = loaded_client_library();
  if (library == nullptr) return api;  // incomplete: every statement counts as refused
  resolve(library, api.real_query, "mysql_real_query");
  resolve(library, api.store_result, "mysql_store_result");
  resolve(library, api.use_result, "mysql_use_result");
  resolve(library, api.free_result, "mysql_free_result");
  resolve(library, api.num_rows, "mysql_num_rows");
  resolve(library, api.num_fields, "mysql_num_fields");
  resolve(library, api.fetch_field_direct, "mysql_fetch_field_direct");
  resolve(library, api.fetch_row, "mysql_fetch_row");
  resolve(library, api.fetch_lengths, "mysql_fetch_lengths");
  resolve(library, api.real_escape_string, "mysql_real_escape_string");
  resolve(library, api.error_number, "mysql_errno");
  resolve(library, api.get_server_info, "mysql_get_server_info");
  return api;
}

}  // namespace

const ClientApi& client_api() noexcept {
  static const ClientApi resolved = resolve_client_api();
  return resolved;
}

}  // namespace kq
