#include "boundary/dispatcher.h"

#include "boundary/self_description.h"
#include "boundary/slots.h"
#include "data/date_key.h"
#include "data/host_services.h"
#include "data/number.h"
#include "scoring/exemption_check.h"
#include "scoring/scoring_run.h"

namespace kq {
namespace {

constexpr char dispatcher_location[] = "001_035_2030_006";

void report_dispatch() { kq::report_location(dispatcher_location, current_operator()); }

// A service of the dispatch table: how many items it needs and what it answers for them.
struct Service {
  const char* name;
  std::size_t items_needed;
  std::string (*run)(int32_t handle, const std::string& operator_id, const TextList& items);
};

const Service services[] = {
    {"外部接口_统计考勤分数", 3,
     [](int32_t handle, const std::string& operator_id, const TextList& items) {
       const std::string& employee = items[0];
       const Datetime start = text_to_datetime(items[1]);
       const Datetime end = text_to_datetime(items[2]);
       record_operator(operator_id);
       return score_attendance(handle, employee, operator_id, start, end);
     }},
    {"方法_判断是否是免签人员", 1,
     [](int32_t handle, const std::string&, const TextList& items) {
       return boolean_to_text(is_exempt(items[0], handle, current_operator()));
     }},
    {"方法_取格式年月日", 1,
     [](int32_t, const std::string&, const TextList& items) {
       return date_key(text_to_datetime(items[0]), current_operator());
     }},
    {"系统接口_取版本信息", 0, [](int32_t, const std::string&, const TextList&) { return version_info(); }},
    {"系统接口_取接口信息", 0, [](int32_t, const std::string&, const TextList&) { return interface_info(); }},
};

const Service* find_service(const std::string& name) {
  for (const Service& service : services) {
    if (text_equal(name, service.name)) return &service;
  }
  return nullptr;
}

}  // namespace

TextList unpack_argument_block(std::intptr_t address, int32_t count) {
  TextList items;
  auto current = static_cast<std::uintptr_t>(address);
  for (int32_t k = 1; k <= count; ++k) {
    items.push_back(text_at_address(static_cast<std::intptr_t>(current)));
    current += items.back().size() + 1;
  }
  return items;
}

std::optional<std::string> dispatch(int32_t handle, const std::string& operator_id, const std::string& service,
                                    std::intptr_t block_address, int32_t block_count) {
  report_dispatch();
  const TextList items = unpack_argument_block(block_address, block_count);
  report_dispatch();
  std::optional<std::string> answer;
  const Service* chosen = find_service(service);
  if (chosen != nullptr && items.size() >= chosen->items_needed) answer = chosen->run(handle, operator_id, items);
  report_dispatch();
  return answer;
}

}  // namespace kq
