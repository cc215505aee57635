// The host's base-service (dll_Halvorn) and common-service (dll_Castrel) libraries.
// A library or function that cannot be found makes its call do nothing: a report is dropped,
// a count is 0, a lookup gives no text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

typedef struct st_mysql MYSQL;

namespace kq {

// The bare file name under which the module loads the common-service library: a host that shares
// its connection registry with the module loads it by this name too.
#if defined(_WIN32)
inline constexpr char common_service_library_name[] = "dll_Castrel.dll";
#else
inline constexpr char common_service_library_name[] = "dll_Castrel.so";
#endif

// 外部接口_错误报告 with a location code "001_035_2030_NNN" (NNN: the reporting routine's number),
// the operator id (null passes as null) and the version.
void report_location(const char* location_code, const char* operator_id);

// 外部接口_日志报告 with the module number "035" and the code "00007".
void report_log(int32_t handle, const char* operator_id, const std::string& log_text);

// 外部接口_记录是否存在: the number of records the statement selects.
int32_t count_records(int32_t handle, const std::string& statement);

// 外部接口_单项查询: the column of the first selected row, copied; "" for no text.
std::string single_value(int32_t handle, const std::string& statement, const char* column);

// True when the common-service library and both of its lookups (the record count and the
// single-value lookup) were found.
bool lookups_found();

// The host's connection that a handle names, or null for an unknown handle.
MYSQL* resolve_connection(int32_t handle);

}  // namespace kq
