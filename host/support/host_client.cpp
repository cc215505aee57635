/*
 * Supplies one table of client library functions, built on the first call and shared by later
 * callers. On Windows the entries are looked up by name in a DLL; elsewhere they are the addresses
 * of the linked functions.
 */
#include "host/support/host_client.h"

#if defined(_WIN32)

#include <stdexcept>
#include <string>

#include "data/shared_library.h"

namespace kq::support {
namespace {

constexpr char client_library_name[] = "libmariadb.dll";

HostClient load_client() {
  // Loaded for the life of the process, as the module finds it among the loaded libraries.
  static const SharedLibrary library(client_library_name);
  if (!library.loaded()) throw std::runtime_error(std::string("cannot load ") + client_library_name);
  HostClient client;
  const std::string missing = std::string(client_library_name) + " has no ";
  library.require(client.init, "mysql_init", missing);
  library.require(client.options, "mysql_options", missing);
  library.require(client.real_connect, "mysql_real_connect", missing);
  library.require(client.real_query, "mysql_real_query", missing);
  library.require(client.store_result, "mysql_store_result", missing);
  library.require(client.error, "mysql_error", missing);
  library.require(client.error_number, "mysql_errno", missing);
  library.require(client.close, "mysql_close", missing);
  return client;
}

}  // namespace

const HostClient& host_client() {
  // A throw leaves this uninitialised, so the next call runs load_client again; the library object
  // there is already built, so a failed load is reported again, not retried.
  static const HostClient loaded = load_client();
  return loaded;
}

}  // namespace kq::support

#else

namespace kq::support {

const HostClient& host_client() {
  // Filled by position: the order must be that of HostClient's fields.
  static constexpr HostClient linked{&mysql_init,         &mysql_options, &mysql_real_connect, &mysql_real_query,
                                     &mysql_store_result, &mysql_error,   &mysql_errno,        &mysql_close};
  return linked;
}

}  // namespace kq::support

#endif
