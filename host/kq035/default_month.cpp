#include "host/kq035/default_month.h"

#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "host/kq035/database_checks.h"

namespace kq::tool {
namespace {

std::string calendar_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}-{:02}", local.tm_year + 1900, local.tm_mon + 1);
}

// The latest punch month; nothing when the server cannot be reached or will not say.
std::optional<std::string> read_latest_month(const ConnectionTarget& target, bool& answered) {
  try {
    const Connection connection(target);
    answered = true;
    return latest_punch_month(connection);
  } catch (const std::exception&) {
    answered = false;
    return std::nullopt;
  }
}

}  // namespace

DefaultMonth::DefaultMonth(ConnectionTarget target, std::function<std::string()> data_version)
    : target_(std::move(target)), data_version_(std::move(data_version)) {}

std::string DefaultMonth::current() {
  const std::string version = data_version_();
  const std::lock_guard lock(mutex_);
  if (found_ && version == found_at_version_) return month_;
  bool answered = false;
  const std::optional<std::string> latest = read_latest_month(target_, answered);
  // A server that cannot be reached keeps the month found before, and is asked again next time.
  if (!answered && found_) return month_;
  month_ = latest.value_or(calendar_month());
  found_at_version_ = version;
  found_ = answered;
  return month_;
}

}  // namespace kq::tool
