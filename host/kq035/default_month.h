// The month that serve opens when an address names no period: the latest month with punch
// records, or the calendar's month when there are none. It is looked for again only when the
// data's version has changed since it was last found, so a request costs one comparison.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "host/kq035/connection.h"

namespace kq::tool {

class DefaultMonth {
 public:
  // `data_version` says what version the data has now (DataVersion::current).
  DefaultMonth(ConnectionTarget target, std::function<std::string()> data_version);

  // YYYY-MM. Safe from any thread.
  std::string current();

 private:
  ConnectionTarget target_;
  std::function<std::string()> data_version_;
  std::mutex mutex_;
  std::string month_, found_at_version_;
  bool found_ = false;
};

}  // namespace kq::tool
