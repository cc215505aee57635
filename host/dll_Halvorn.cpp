// Stand-in of the host's base-service library: location and log reports, traced to the file
// named by KQ_HOST_TRACE and otherwise dropped.

#include <cstdint>

#include "host/host_export.h"
#include "host/trace.h"

extern "C" {

// 外部接口_错误报告
KQ_HOST_VISIBLE int32_t KQ_STDCALL halvorn_report_location(const char* location, const char* operator_id,
                                                           const char* version)
    KQ_HOST_EXPORT("\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xb4\xed\xce\xf3\xb1\xa8\xb8\xe6");

// 外部接口_日志报告
KQ_HOST_VISIBLE int32_t KQ_STDCALL halvorn_report_log(int32_t handle, const char* operator_id, const char* module,
                                                      const char* code, const char* text)
    KQ_HOST_EXPORT("\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xc8\xd5\xd6\xbe\xb1\xa8\xb8\xe6");

int32_t KQ_STDCALL halvorn_report_location(const char* location, const char* operator_id, const char* version) {
  kq::host_trace::record("外部接口_错误报告", {location, operator_id, version});
  return 0;
}

int32_t KQ_STDCALL halvorn_report_log(int32_t, const char* operator_id, const char* module, const char* code,
                                      const char* text) {
  kq::host_trace::record("外部接口_日志报告", {operator_id, module, code, text});
  return 0;
}

}  // extern "C"
