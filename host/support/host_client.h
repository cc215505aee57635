// The client library's functions that a program playing a host calls itself: on Linux those it
// links; on Windows those of libmariadb.dll, loaded by name as the host application loads its
// client library before the module (the DLL's import library does not match its stdcall names).
#pragma once

#include <mysql.h>

namespace kq::support {

struct HostClient {
  decltype(&mysql_init) init = nullptr;
  decltype(&mysql_options) options = nullptr;
  decltype(&mysql_real_connect) real_connect = nullptr;
  decltype(&mysql_real_query) real_query = nullptr;
  decltype(&mysql_store_result) store_result = nullptr;
  decltype(&mysql_error) error = nullptr;
  decltype(&mysql_errno) error_number = nullptr;
  decltype(&mysql_close) close = nullptr;
};

// The functions, found on first use; throws std::runtime_error when the library or one of them
// is missing.
const HostClient& host_client();

}  // namespace kq::support
