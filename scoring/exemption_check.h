#pragma once

#include <cstdint>
#include <string_view>

namespace kq {

// The body of 方法_判断是否是免签人员: a location report "001_035_2030_002" with `report_operator`,
// then whether kqgl_mqry lists the employee, counted by the host's record-count service.
bool is_exempt(std::string_view employee, int32_t handle, const char* report_operator);

}  // namespace kq
