#include "tests/support/module.h"

#include <dlfcn.h>

#include <stdexcept>

#include "data/datetime.h"

namespace kq::test {
namespace {

template <typename Function>
Function* symbol(void* library, const char* name) {
  auto* found = reinterpret_cast<Function*>(dlsym(library, name));
  if (found == nullptr) throw std::runtime_error(std::string("the module does not export ") + name);
  return found;
}

}  // namespace

Module::Module(const std::string& path) : library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (library == nullptr) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  is_exempt = symbol<IsExempt>(library, "方法_判断是否是免签人员");
  date_key = symbol<DateKey>(library, "方法_取格式年月日");
  call = symbol<Call>(library, "外部接口_调用dll");
  score = symbol<Score>(library, "外部接口_统计考勤分数");
  version_info = symbol<Text>(library, "系统接口_取版本信息");
  interface_info = symbol<Text>(library, "系统接口_取接口信息");
}

Module::~Module() { dlclose(library); }

double datetime(const char* text) {
  const auto parsed = parse_datetime(text);
  if (!parsed) throw std::invalid_argument(std::string("not a datetime: ") + text);
  return *parsed;
}

}  // namespace kq::test
