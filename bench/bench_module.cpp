#include "bench/bench_module.h"

#include <cstdlib>

#include "data/datetime.h"

namespace kq::bench {
ScoringModule::ScoringModule(const std::string& path) : module_(path) {}

int32_t ScoringModule::register_connection(MYSQL* connection) { return registered_.emplace_back(connection).get(); }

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
