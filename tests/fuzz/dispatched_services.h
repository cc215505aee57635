// The services that the dispatcher runs by name, and how an input picks the name it passes.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace kq::fuzz {

enum class Service { score, exemption, date_key, version_info, interface_info };

struct DispatchedService {
  Service service;
  const char* name;
  std::size_t items_needed;
};

inline constexpr DispatchedService dispatched_services[] = {
    {Service::score, "外部接口_统计考勤分数", 3},
    {Service::exemption, "方法_判断是否是免签人员", 1},
    {Service::date_key, "方法_取格式年月日", 1},
    {Service::version_info, "系统接口_取版本信息", 0},
    {Service::interface_info, "系统接口_取接口信息", 0},
};

// The service a name selects, or none: the name must be equal byte for byte.
inline std::optional<DispatchedService> dispatched_service(const char* name) {
  if (name == nullptr) return std::nullopt;
  for (const DispatchedService& entry : dispatched_services) {
    if (std::string_view(name) == entry.name) return entry;
  }
  return std::nullopt;
}

// The name that an input's choice byte passes: one of the five services, the dispatcher's own
// name (which it does not run), the input's own text, or a null pointer.
inline const char* chosen_service_name(std::uint8_t choice, const std::string& own_text) {
  constexpr std::size_t service_count = std::size(dispatched_services);
  const std::size_t pick = choice % (service_count + 3);
  if (pick < service_count) return dispatched_services[pick].name;
  if (pick == service_count) return "外部接口_调用dll";
  return pick == service_count + 1 ? own_text.c_str() : nullptr;
}

}  // namespace kq::fuzz
