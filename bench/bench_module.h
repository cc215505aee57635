// The module as a host loads it: dlopen of libkq035.so, the scoring routine by its GBK name, and
// the connection registered with the common-service library that the module also loads.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/module_exports.h"
#include "host/support/host_handle.h"

namespace kq::bench {

class ScoringModule {
 public:
  explicit ScoringModule(const std::string& path);
  ScoringModule(const ScoringModule&) = delete;
  ScoringModule& operator=(const ScoringModule&) = delete;

  // The handle under which `connection` is registered (until this object goes).
  int32_t register_connection(MYSQL* connection);

  // One scoring run of `employee` (GBK) over [start, end] (OLE Automation dates).
  std::string score(int32_t handle, const std::string& employee, double start, double end) const;

 private:
  ModuleExports module_;
  std::vector<support::HostHandle> registered_;
};

// The module beside the benchmark's build: KQ_MODULE_PATH, or $KQ_MODULE when set.
std::string default_module_path();

// The OLE Automation date of the first day of a month, and of the month's last day.
double first_day_of(int year, int month);
double last_day_of(int year, int month);

}  // namespace kq::bench
