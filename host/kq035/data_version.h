// Whether the data a month was computed from may have changed: the server's checksums of the
// attendance tables the module reads (CHECKSUM TABLE), read at most once in a while. Every change
// of a row's content changes its table's checksum, so a month kept with an older version is
// computed again. When the server will not say, the version changes with every read, and no
// month is kept beyond that while.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "host/kq035/connection.h"

namespace kq::tool {

class DataVersion {
 public:
  // Reads are at most `fresh_for` apart; the connection is opened on first use.
  DataVersion(ConnectionTarget target, std::chrono::seconds fresh_for);
  ~DataVersion();
  DataVersion(const DataVersion&) = delete;
  DataVersion& operator=(const DataVersion&) = delete;

  // The version of the data now (as of at most `fresh_for` ago). Safe from any thread.
  std::string current();

 private:
  std::string read();

  ConnectionTarget target_;
  std::chrono::seconds fresh_for_;
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
  std::string version_;
  std::chrono::steady_clock::time_point read_at_{};
  unsigned long unknown_reads_ = 0;
};

}  // namespace kq::tool
