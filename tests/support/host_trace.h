// The host-service calls that the stand-ins traced during a test, as GBK lines.
#pragma once

#include <string>
#include <vector>

namespace kq::test {

class HostTrace {
 public:
  // Points KQ_HOST_TRACE at a new, empty file.
  HostTrace();
  ~HostTrace();
  HostTrace(const HostTrace&) = delete;
  HostTrace& operator=(const HostTrace&) = delete;

  // The calls traced so far, each "function\targument\t…", converted back to GBK.
  std::vector<std::string> calls() const;
  void clear() const;

 private:
  std::string path_;
};

// The trace line of a location report "001_035_2030_<routine>"; a null operator is "<null>".
std::string report(const std::string& routine, const char* operator_id);
std::string count_call(const std::string& statement);
std::string lookup_call(const std::string& statement, const std::string& column);
std::string log_call(const std::string& operator_id, const std::string& text);

}  // namespace kq::test
