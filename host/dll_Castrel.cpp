// Stand-in of the host's common-service library: the record count and the single-value lookup
// on the host's connection. Both run their own statement with a stored result, so they never
// disturb a result set that the module holds open on the same connection.
//
// For speed the count asks the server for `count(*)` in place of `*` where that cannot change
// the answer (a plain "select * from …" without grouping, limits, unions or the like), so no
// rows cross the connection and the server may answer from an index alone; any other statement,
// or one the server refuses so rewritten, runs as it is. The lookup runs its statement as it is:
// wrapping it (a derived table with one column, limit 1) measured slower on the server.

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/query.h"
#include "host/host_export.h"
#if defined(KQ_TRACE_LOOKUPS)
#include "host/trace.h"
#endif
#if !defined(_WIN32)
#include "kq035_common_service.h"
#endif

namespace {

MYSQL* connection_of(int32_t handle) {
#if defined(_WIN32)
  return reinterpret_cast<MYSQL*>(static_cast<intptr_t>(handle));
#else
  return kq_connection_get(handle);
#endif
}

// The stored rows of a statement, or nothing when it is refused.
std::optional<kq::ResultSet> run(int32_t handle, const char* statement) {
  MYSQL* connection = connection_of(handle);
  if (connection == nullptr || statement == nullptr) return std::nullopt;
  return kq::query(connection, statement);
}

// Words after which `count(*)` in place of `*` could count something else than the result's rows.
constexpr std::array<std::string_view, 9> words_that_keep_the_rows{
    "group by", "limit", "having", "union", "distinct", "into", "procedure", "window", "for update"};

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// "select count(*) from …" for a plain "select * from …", or nothing.
std::optional<std::string> counting_statement(std::string_view statement) {
  constexpr std::string_view plain = "select * from ";
  constexpr std::string_view all_columns = "select *";
  const std::string lower = lower_case(statement);
  if (lower.compare(0, plain.size(), plain) != 0) return std::nullopt;
  for (const std::string_view word : words_that_keep_the_rows) {
    if (lower.find(word) != std::string::npos) return std::nullopt;
  }
  return "select count(*)" + std::string(statement.substr(all_columns.size()));
}

// The count the server reports for the counting form of the statement, or nothing.
std::optional<int32_t> counted_by_server(int32_t handle, const char* statement) {
  const std::optional<std::string> counting = counting_statement(statement);
  if (!counting) return std::nullopt;
  const std::optional<kq::ResultSet> result = run(handle, counting->c_str());
  if (!result) return std::nullopt;
  const std::optional<std::string_view> count = result->first_row().field(std::size_t{0});
  if (!count) return std::nullopt;
  const long long rows = std::strtoll(std::string(*count).c_str(), nullptr, 10);
  return rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rows);
}

// The row count of the statement's whole stored result.
int32_t counted_by_fetching(int32_t handle, const char* statement) {
  const std::optional<kq::ResultSet> result = run(handle, statement);
  if (!result) return 0;
  const std::uint64_t rows = result->row_count();
  return rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rows);
}

// The value of `column` in the first row of a result, or null (also when it has no such column).
const char* column_value(const std::optional<kq::ResultSet>& result, const char* column);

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
    if (statement == nullptr) return 0;
    if (const std::optional<int32_t> rows = counted_by_server(handle, statement)) return *rows;
    return counted_by_fetching(handle, statement);
  } catch (...) {
    return 0;
  }
}

const char* KQ_STDCALL castrel_single_value(int32_t handle, const char* statement, const char* column) {
#if defined(KQ_TRACE_LOOKUPS)
  kq::host_trace::record("外部接口_单项查询", {statement, column});
#endif
  try {
    if (statement == nullptr || column == nullptr) return nullptr;
    return column_value(run(handle, statement), column);
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"

namespace {

const char* column_value(const std::optional<kq::ResultSet>& result, const char* column) {
  if (!result) return nullptr;
  const std::optional<std::string_view> value = result->first_row().field(std::string_view(column));
  if (!value) return nullptr;
  last_value.assign(*value);
  return last_value.c_str();
}

}  // namespace
