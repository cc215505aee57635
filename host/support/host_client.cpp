#include "host/support/host_client.h"

#if defined(_WIN32)

#include <stdexcept>
#include <string>

#include "data/shared_library.h"

namespace kq::support {
namespace {

constexpr char client_library_name[] = "libmariadb.dll";

template <typename FunctionPointer>
void resolve(const SharedLibrary& library, FunctionPointer& function, const char* name) {
  function = reinterpret_cast<FunctionPointer>(library.symbol(name));
  if (function == nullptr) throw std::runtime_error(std::string(client_library_name) + " has no " + name);
}

HostClient load_client() {
  // Loaded for the life of the process, as the module finds it among the loaded libraries.
  static const SharedLibrary library(client_library_name);
  if (!library.loaded()) throw std::runtime_error(std::string("cannot load ") + client_library_name);
  HostClient client;
  resolve(library, client.init, "mysql_init");
  resolve(library, client.options, "mysql_options");
  resolve(library, client.real_connect, "mysql_real_connect");
  resolve(library, client.real_query, "mysql_real_query");
  resolve(library, client.store_result, "mysql_store_result");
  resolve(library, client.error, "mysql_error");
  resolve(library, client.error_number, "mysql_errno");
  resolve(library, client.close, "mysql_close");
  return client;
}

}  // namespace

const HostClient& host_client() {
  static const HostClient loaded = load_client();
  return loaded;
}

}  // namespace kq::support

#else

namespace kq::support {

const HostClient& host_client() {
  static constexpr HostClient linked{&mysql_init,         &mysql_options, &mysql_real_connect, &mysql_real_query,
                                     &mysql_store_result, &mysql_error,   &mysql_errno,        &mysql_close};
  return linked;
}

}  // namespace kq::support

#endif
