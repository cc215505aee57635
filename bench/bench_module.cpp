#include "bench/bench_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "data/datetime.h"

namespace kq::bench {
namespace {

void* open_library(const std::string& name) {
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error("cannot load " + name + ": " + dlerror());
  return library;
}

template <typename Function>
Function* symbol(void* library, const char* name) {
  auto* found = reinterpret_cast<Function*>(dlsym(library, name));
  if (found == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  return found;
}

}  // namespace

ScoringModule::ScoringModule(const std::string& path)
    : module_(path), common_service_(open_library("dll_Castrel.so")) {
  register_ = symbol<Register>(common_service_, "kq_connection_register");
  unregister_ = symbol<Unregister>(common_service_, "kq_connection_unregister");
}

ScoringModule::~ScoringModule() {
  for (const int32_t handle : registered_) unregister_(handle);
  dlclose(common_service_);
}

int32_t ScoringModule::register_connection(MYSQL* connection) {
  registered_.push_back(register_(connection));
  return registered_.back();
}

std::string ScoringModule::score(int32_t handle, const std::string& employee, double start, double end) const {
  const char* answer = module_.score(handle, employee.c_str(), "BENCH", start, end);
  return answer == nullptr ? std::string() : std::string(answer);
}

std::string default_module_path() {
  const char* chosen = std::getenv("KQ_MODULE");
  return chosen != nullptr ? chosen : KQ_MODULE_PATH;
}

double first_day_of(int year, int month) { return *from_civil({year, month, 1, 0, 0, 0}); }

double last_day_of(int year, int month) {
  const int next_year = month == 12 ? year + 1 : year;
  const int next_month = month == 12 ? 1 : month + 1;
  return first_day_of(next_year, next_month) - 1.0;
}

}  // namespace kq::bench
