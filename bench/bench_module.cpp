#include "bench/bench_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "data/datetime.h"

namespace kq::bench {
ScoringModule::ScoringModule(const std::string& path) : module_(path) {
  if (!common_service_.loaded()) throw std::runtime_error(std::string("cannot load dll_Castrel.so: ") + dlerror());
  resolve_export(common_service_, register_, "kq_connection_register");
  resolve_export(common_service_, unregister_, "kq_connection_unregister");
}

ScoringModule::~ScoringModule() {
  for (const int32_t handle : registered_) unregister_(handle);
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
