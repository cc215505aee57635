// Windows: the client library's functions are looked up at run time in the client library that
// the host process has already loaded, so that the host's connection is only ever used with the
// functions of the library that made it. The module itself never loads a client library.
#include "data/client_api.h"
#include "data/shared_library.h"

namespace kq {
namespace {

// The host's client library: MySQL's libmysql.dll, else MariaDB's libmariadb.dll; empty if neither is loaded.
SharedLibrary loaded_client_library() noexcept {
  return SharedLibrary::already_loaded(SharedLibrary::already_loaded("libmysql.dll").loaded() ? "libmysql.dll"
                                                                                            : "libmariadb.dll");
}

ClientApi resolve_client_api() noexcept {
  ClientApi api;
  // Held for the life of the process, as the host holds the library.
  static const SharedLibrary library = loaded_client_library();
  if (!library.loaded()) return api;  // incomplete: every statement counts as refused
  library.resolve(api.real_query, "mysql_real_query");
  library.resolve(api.store_result, "mysql_store_result");
  library.resolve(api.use_result, "mysql_use_result");
  library.resolve(api.free_result, "mysql_free_result");
  library.resolve(api.num_rows, "mysql_num_rows");
  library.resolve(api.num_fields, "mysql_num_fields");
  library.resolve(api.fetch_field_direct, "mysql_fetch_field_direct");
  library.resolve(api.fetch_row, "mysql_fetch_row");
  library.resolve(api.fetch_lengths, "mysql_fetch_lengths");
  library.resolve(api.real_escape_string, "mysql_real_escape_string");
  library.resolve(api.error_number, "mysql_errno");
  library.resolve(api.get_server_info, "mysql_get_server_info");
  return api;
}

}  // namespace

const ClientApi& client_api() noexcept {
  static const ClientApi resolved = resolve_client_api();
  return resolved;
}

}  // namespace kq
