// The six exported routines. Each copies its text arguments, runs its body and answers through
// the call frame; the returned text belongs to the module and stays valid until the same routine
// is called again or the library is unloaded.

#include "boundary/call_frame.h"
#include "boundary/dispatcher.h"
#include "boundary/self_description.h"
#include "data/date_key.h"
#include "kq035.h"
#include "scoring/exemption_check.h"
#include "scoring/scoring_run.h"

extern "C" {

int32_t KQ035_CALL kq_is_exempt(const char* employee, int32_t handle) {
  try {
    return kq::is_exempt(kq::copy_argument(employee), handle, kq::current_operator()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const char* KQ035_CALL kq_date_key(double datetime) {
  return kq::answer_into(kq::module_slots().date_key,
                         [&] { return std::optional(kq::date_key(datetime, kq::current_operator())); });
}

const char* KQ035_CALL kq_call(int32_t handle, const char* operator_id, const char*, const char* service,
                               intptr_t block_address, int32_t block_count) {
  return kq::answer_into(kq::module_slots().dispatcher, [&, operator_copy = kq::copy_argument(operator_id),
                                                         service_copy = kq::copy_argument(service)] {
    return kq::dispatch(handle, operator_copy, service_copy, block_address, block_count);
  });
}

const char* KQ035_CALL kq_score(int32_t handle, const char* employee, const char* operator_id,
                                double period_start, double period_end) {
  return kq::answer_into(kq::module_slots().score, [&, employee_copy = kq::copy_argument(employee),
                                                    operator_copy = kq::copy_argument(operator_id)] {
    kq::record_operator(operator_copy);
    return std::optional(kq::score_attendance(handle, employee_copy, operator_copy, period_start, period_end));
  });
}

const char* KQ035_CALL kq_version_info() {
  return kq::answer_into(kq::module_slots().version_info, [] { return std::optional(kq::version_info()); });
}

const char* KQ035_CALL kq_interface_info() {
  return kq::answer_into(kq::module_slots().interface_info, [] { return std::optional(kq::interface_info()); });
}

}  // extern "C"
