#include "host/kq035/data_version.h"

#include "host/kq035/database_checks.h"

namespace kq::tool {

DataVersion::DataVersion(ConnectionTarget target, std::chrono::seconds fresh_for)
    : target_(std::move(target)), fresh_for_(fresh_for) {}

DataVersion::~DataVersion() = default;

std::string DataVersion::current() {
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (version_.empty() || now - read_at_ >= fresh_for_) {
    version_ = read();
    read_at_ = now;
  }
  return version_;
}

std::string DataVersion::read() {
  try {
    if (!connection_) connection_ = std::make_unique<Connection>(target_);
    if (const auto checksums = attendance_checksums(*connection_)) return *checksums;
    connection_.reset();  // lost or refused: the next read starts again
  } catch (const std::exception&) {
    connection_.reset();
  }
  return "unknown " + std::to_string(++unknown_reads_);
}

}  // namespace kq::tool
