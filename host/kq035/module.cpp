#include "host/kq035/module.h"

#include <dlfcn.h>

#include <filesystem>

#include "host/text_encoding.h"
#include "host/kq035/tool_error.h"

namespace kq::tool {
namespace {

template <typename Function>
void bind(Function*& target, void* address) {
  target = reinterpret_cast<Function*>(address);
}

std::string text_or_empty(const char* text) { return text == nullptr ? std::string{} : std::string{text}; }

}  // namespace

Module::Module(const std::string& path) : path_(path), library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (library_ == nullptr) throw ToolError("cannot load the module " + path + ": " + dlerror());
  bind(is_exempt_, symbol("方法_判断是否是免签人员"));
  bind(date_key_, symbol("方法_取格式年月日"));
  bind(call_, symbol("外部接口_调用dll"));
  bind(score_, symbol("外部接口_统计考勤分数"));
  bind(version_info_, symbol("系统接口_取版本信息"));
  bind(interface_info_, symbol("系统接口_取接口信息"));
}

Module::~Module() { dlclose(library_); }

void* Module::symbol(const char* utf8_name) const {
  void* address = dlsym(library_, to_gbk(utf8_name).c_str());
  if (address == nullptr) throw ToolError(path_ + " does not export " + utf8_name);
  return address;
}

bool Module::is_exempt(const std::string& employee, int32_t handle) const {
  return is_exempt_(employee.c_str(), handle) != 0;
}

std::string Module::date_key(double datetime) const { return text_or_empty(date_key_(datetime)); }

std::optional<std::string> Module::call(int32_t handle, const std::string& operator_id, const std::string& menu,
                                        const std::string& service, const std::vector<std::string>& items) const {
  std::string block;
  for (const std::string& item : items) block.append(item).push_back('\0');
  block.push_back('\0');
  const char* answer = call_(handle, operator_id.c_str(), menu.c_str(), service.c_str(),
                             reinterpret_cast<intptr_t>(block.data()), static_cast<int32_t>(items.size()));
  if (answer == nullptr) return std::nullopt;
  return std::string{answer};
}

std::string Module::score(int32_t handle, const std::string& employee, const std::string& operator_id, double start,
                          double end) const {
  return text_or_empty(score_(handle, employee.c_str(), operator_id.c_str(), start, end));
}

std::string Module::version_info() const { return text_or_empty(version_info_()); }
std::string Module::interface_info() const { return text_or_empty(interface_info_()); }

std::string default_module_path() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw ToolError("cannot find the tool's own path: " + error.message());
  return (executable.parent_path().parent_path() / "lib" / "libkq035.so").string();
}

}  // namespace kq::tool
