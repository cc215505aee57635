// The six exported routines. Each copies its text arguments, runs its body and answers through
// the call frame; the returned text belongs to the module and stays valid until the same routine
// is called again or the library is unloaded.

#include <cstdint>

#include "boundary/call_frame.h"
#include "boundary/dispatcher.h"
#include "boundary/self_description.h"
#include "data/date_key.h"
#include "data/platform.h"
#include "scoring/exemption_check.h"
#include "scoring/scoring_run.h"

// Linux exports each routine under the GBK bytes of its name; the Windows DLL maps the names in
// its .def file.
#if defined(_WIN32)
#define KQ_EXPORT(gbk_name)
#define KQ_VISIBLE
#else
#define KQ_EXPORT(gbk_name) __asm__(gbk_name)
#define KQ_VISIBLE __attribute__((visibility("default")))
#endif

extern "C" {

// 方法_判断是否是免签人员
KQ_VISIBLE int32_t KQ_STDCALL kq_is_exempt(const char* employee, int32_t handle)
    KQ_EXPORT("\xb7\xbd\xb7\xa8\x5f\xc5\xd0\xb6\xcf\xca\xc7\xb7\xf1\xca\xc7\xc3\xe2\xc7\xa9\xc8\xcb\xd4\xb1");

// 方法_取格式年月日
KQ_VISIBLE const char* KQ_STDCALL kq_date_key(double datetime)
    KQ_EXPORT("\xb7\xbd\xb7\xa8\x5f\xc8\xa1\xb8\xf1\xca\xbd\xc4\xea\xd4\xc2\xc8\xd5");

// 外部接口_调用dll
KQ_VISIBLE const char* KQ_STDCALL kq_call(int32_t handle, const char* operator_id, const char* menu,
                                          const char* service, intptr_t block_address, int32_t block_count)
    KQ_EXPORT("\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xb5\xf7\xd3\xc3\x64\x6c\x6c");

// 外部接口_统计考勤分数
KQ_VISIBLE const char* KQ_STDCALL kq_score(int32_t handle, const char* employee, const char* operator_id,
                                           double period_start, double period_end)
    KQ_EXPORT("\xcd\xe2\xb2\xbf\xbd\xd3\xbf\xda\x5f\xcd\xb3\xbc\xc6\xbf\xbc\xc7\xda\xb7\xd6\xca\xfd");

// 系统接口_取版本信息
KQ_VISIBLE const char* KQ_STDCALL kq_version_info()
    KQ_EXPORT("\xcf\xb5\xcd\xb3\xbd\xd3\xbf\xda\x5f\xc8\xa1\xb0\xe6\xb1\xbe\xd0\xc5\xcf\xa2");

// 系统接口_取接口信息
KQ_VISIBLE const char* KQ_STDCALL kq_interface_info()
    KQ_EXPORT("\xcf\xb5\xcd\xb3\xbd\xd3\xbf\xda\x5f\xc8\xa1\xbd\xd3\xbf\xda\xd0\xc5\xcf\xa2");

int32_t KQ_STDCALL kq_is_exempt(const char* employee, int32_t handle) {
  try {
    return kq::is_exempt(kq::copy_argument(employee), handle, kq::current_operator()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const char* KQ_STDCALL kq_date_key(double datetime) {
  return kq::answer_into(kq::module_slots().date_key,
                         [&] { return std::optional(kq::date_key(datetime, kq::current_operator())); });
}

const char* KQ_STDCALL kq_call(int32_t handle, const char* operator_id, const char*, const char* service,
                               intptr_t block_address, int32_t block_count) {
  return kq::answer_into(kq::module_slots().dispatcher, [&, operator_copy = kq::copy_argument(operator_id),
                                                         service_copy = kq::copy_argument(service)] {
    return kq::dispatch(handle, operator_copy, service_copy, block_address, block_count);
  });
}

const char* KQ_STDCALL kq_score(int32_t handle, const char* employee, const char* operator_id,
                                double period_start, double period_end) {
  return kq::answer_into(kq::module_slots().score, [&, employee_copy = kq::copy_argument(employee),
                                                    operator_copy = kq::copy_argument(operator_id)] {
    return std::optional(kq::score_attendance(handle, employee_copy, operator_copy, period_start, period_end));
  });
}

const char* KQ_STDCALL kq_version_info() {
  return kq::answer_into(kq::module_slots().version_info, [] { return std::optional(kq::version_info()); });
}

const char* KQ_STDCALL kq_interface_info() {
  return kq::answer_into(kq::module_slots().interface_info, [] { return std::optional(kq::interface_info()); });
}

}  // extern "C"
