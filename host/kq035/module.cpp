#include "host/kq035/module.h"

#include <filesystem>

#include "data/text.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {

bool Module::is_exempt(const std::string& employee, int32_t handle) const {
  return exports_.is_exempt(employee.c_str(), handle) != 0;
}

std::string Module::date_key(double datetime) const {
  return std::string(text_or_empty(exports_.date_key(datetime)));
}

std::optional<std::string> Module::call(int32_t handle, const std::string& operator_id, const std::string& menu,
                                        const std::string& service, const std::vector<std::string>& items) const {
  std::string block;
  for (const std::string& item : items) block.append(item).push_back('\0');
  block.push_back('\0');
  const char* answer = exports_.call(handle, operator_id.c_str(), menu.c_str(), service.c_str(),
                                     reinterpret_cast<intptr_t>(block.data()), static_cast<int32_t>(items.size()));
  if (answer == nullptr) return std::nullopt;
  return std::string{answer};
}

std::string Module::score(int32_t handle, const std::string& employee, const std::string& operator_id, double start,
                          double end) const {
  return std::string(text_or_empty(exports_.score(handle, employee.c_str(), operator_id.c_str(), start, end)));
}

std::string Module::version_info() const { return std::string(text_or_empty(exports_.version_info())); }
std::string Module::interface_info() const { return std::string(text_or_empty(exports_.interface_info())); }

std::string default_module_path() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw ToolError(report::tr_format("cannot find the tool's own path: {reason}", fmt::arg("reason", error.message())));
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path installed = folder / KQ_INSTALLED_MODULE_DIR / KQ_MODULE_FILE;
  if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
  return (folder.parent_path() / "lib" / KQ_MODULE_FILE).string();
}

}  // namespace kq::tool
