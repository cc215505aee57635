// Stand-in of the host's common-service library: the record count and the single-value lookup
// on the host's connection. Both run their own statement with a stored result, so they never
// disturb a result set that the module holds open on the same connection.

#include <cstdint>
#include <memory>
#include <string>

#include "data/client_api.h"
#include "host/host_export.h"
#if defined(KQ_TRACE_LOOKUPS)
#include "host/trace.h"
#endif
#if !defined(_WIN32)
#include "host/connection_registry.h"
#endif

namespace {

MYSQL* connection_of(int32_t handle) {
#if defined(_WIN32)
  return reinterpret_cast<MYSQL*>(static_cast<intptr_t>(handle));
#else
  return kq_connection_get(handle);
#endif
}

struct FreeResult {
  void operator()(MYSQL_RES* result) const noexcept { kq::client_api().free_result(result); }
};
using Result = std::unique_ptr<MYSQL_RES, FreeResult>;

// The stored result of a statement, or null when it is refused or selects nothing.
Result run(int32_t handle, const char* statement) {
  const kq::ClientApi& api = kq::client_api();
  MYSQL* connection = connection_of(handle);
  if (connection == nullptr || statement == nullptr || !api.complete()) return nullptr;
  if (api.real_query(connection, statement, static_cast<unsigned long>(std::char_traits<char>::length(statement))) != 0) {
    return nullptr;
  }
  return Result(api.store_result(connection));
}

// The last value a lookup answered: valid until the next lookup.
std::string last_value;

}  // namespace

extern "C" {

// 外部接口_记录是否存在
KQ_HOST_VISIBLE int32_t KQ_STDCALL castrel_count_records(int32_t handle, const char* statement)
    KQ_HOST_EXPORT("\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xbc\xc7\xc2\xbc\xca\xc7\xb7\xf1\xb4\xe6\xd4\xda");

// 外部接口_单项查询
KQ_HOST_VISIBLE const char* KQ_STDCALL castrel_single_value(int32_t handle, const char* statement, const char* column)
    KQ_HOST_EXPORT("\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xb5\xa5\xcf\xee\xb2\xe9\xd1\xaf");

int32_t KQ_STDCALL castrel_count_records(int32_t handle, const char* statement) {
#if defined(KQ_TRACE_LOOKUPS)
  kq::host_trace::record("外部接口_记录是否存在", {statement});
#endif
  try {
    const Result result = run(handle, statement);
    if (result == nullptr) return 0;
    const auto rows = kq::client_api().num_rows(result.get());
    return rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rows);
  } catch (...) {
    return 0;
  }
}

const char* KQ_STDCALL castrel_single_value(int32_t handle, const char* statement, const char* column) {
#if defined(KQ_TRACE_LOOKUPS)
  kq::host_trace::record("外部接口_单项查询", {statement, column});
#endif
  try {
    const kq::ClientApi& api = kq::client_api();
    const Result result = run(handle, statement);
    if (result == nullptr || column == nullptr) return nullptr;
    MYSQL_ROW row = api.fetch_row(result.get());
    if (row == nullptr) return nullptr;
    const unsigned long* lengths = api.fetch_lengths(result.get());
    const unsigned int fields = api.num_fields(result.get());
    for (unsigned int i = 0; i < fields; ++i) {
      const MYSQL_FIELD* field = api.fetch_field_direct(result.get(), i);
      if (field == nullptr || field->name == nullptr || std::string_view(field->name) != column) continue;
      if (row[i] == nullptr) return nullptr;
      last_value.assign(row[i], lengths[i]);
      return last_value.c_str();
    }
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
