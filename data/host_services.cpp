#include "data/host_services.h"

#include "data/module_identity.h"
#include "data/platform.h"
#include "data/shared_library.h"

namespace kq {
namespace {

using ReportLocationFn = int32_t KQ_STDCALL(const char*, const char*, const char*);
using ReportLogFn = int32_t KQ_STDCALL(int32_t, const char*, const char*, const char*, const char*);
using CountRecordsFn = int32_t KQ_STDCALL(int32_t, const char*);
using SingleValueFn = const char* KQ_STDCALL(int32_t, const char*, const char*);
using ConnectionGetFn = MYSQL*(int32_t);

#if defined(_WIN32)
constexpr char base_library_name[] = "dll_Halvorn.dll";
#else
constexpr char base_library_name[] = "dll_Halvorn.so";
#endif

// The host functions, looked up once, on first use.
struct HostFunctions {
  SharedLibrary base{base_library_name};
  SharedLibrary common{common_service_library_name};
  ReportLocationFn* report_location = base.function<ReportLocationFn>("外部接口_错误报告");
  ReportLogFn* report_log = base.function<ReportLogFn>("外部接口_日志报告");
  CountRecordsFn* count_records = common.function<CountRecordsFn>("外部接口_记录是否存在");
  SingleValueFn* single_value = common.function<SingleValueFn>("外部接口_单项查询");
  ConnectionGetFn* connection_get = common.function<ConnectionGetFn>("kq_connection_get");
};

const HostFunctions& functions() {
  static const HostFunctions loaded;
  return loaded;
}

}  // namespace

void report_location(const char* location_code, const char* operator_id) {
  if (auto* report = functions().report_location) report(location_code, operator_id, module_version);
}

void report_log(int32_t handle, const char* operator_id, const std::string& log_text) {
  if (auto* report = functions().report_log) report(handle, operator_id, module_number, "00007", log_text.c_str());
}

int32_t count_records(int32_t handle, const std::string& statement) {
  auto* count = functions().count_records;
  return count == nullptr ? 0 : count(handle, statement.c_str());
}

std::string single_value(int32_t handle, const std::string& statement, const char* column) {
  auto* lookup = functions().single_value;
  const char* value = lookup == nullptr ? nullptr : lookup(handle, statement.c_str(), column);
  return value == nullptr ? std::string{} : std::string{value};
}

bool lookups_found() { return functions().count_records != nullptr && functions().single_value != nullptr; }

MYSQL* resolve_connection(int32_t handle) {
  if (auto* get = functions().connection_get) return get(handle);
  if constexpr (sizeof(void*) == sizeof(int32_t)) {
    return reinterpret_cast<MYSQL*>(static_cast<intptr_t>(handle));
  } else {
    return nullptr;
  }
}

}  // namespace kq
