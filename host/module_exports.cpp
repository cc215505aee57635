#include "host/module_exports.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace kq {
namespace {

// Why the library did not load, where the platform says.
std::string load_failure(const std::string& path) {
#if defined(_WIN32)
  return "cannot load the module " + path;
#else
  const char* reason = dlerror();
  return "cannot load the module " + path + (reason != nullptr ? std::string(": ") + reason : std::string());
#endif
}

}  // namespace

ModuleExports::ModuleExports(const std::string& path) : library(path.c_str()) {
  if (!library.loaded()) throw std::runtime_error(load_failure(path));
  resolve_export(library, is_exempt, "方法_判断是否是免签人员");
  resolve_export(library, date_key, "方法_取格式年月日");
  resolve_export(library, call, "外部接口_调用dll");
  resolve_export(library, score, "外部接口_统计考勤分数");
  resolve_export(library, version_info, "系统接口_取版本信息");
  resolve_export(library, interface_info, "系统接口_取接口信息");
}

}  // namespace kq
