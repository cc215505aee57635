#include "tests/support/host_trace.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "data/text_encoding.h"
#include "host/trace.h"

namespace kq::test {

using host_trace::escaped;
HostTrace::HostTrace() {
  char name[] = "/tmp/kq035-trace.XXXXXX";
  const int file = mkstemp(name);
  if (file >= 0) close(file);
  path_ = name;
  setenv("KQ_HOST_TRACE", path_.c_str(), 1);
}

HostTrace::~HostTrace() {
  unsetenv("KQ_HOST_TRACE");
  std::remove(path_.c_str());
}

std::vector<std::string> HostTrace::calls() const {
  std::ifstream file(path_, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(exactly_to_gbk(line).value_or(line));
  return lines;
}

void HostTrace::clear() const { std::ofstream(path_, std::ios::trunc); }

std::string report(const std::string& routine, const char* operator_id) {
  return "外部接口_错误报告\t001_035_2030_" + routine + "\t" + (operator_id ? operator_id : "<null>") +
         "\t2.0.00.07.0123";
}

std::string count_call(const std::string& statement) { return "外部接口_记录是否存在\t" + escaped(statement); }

std::string lookup_call(const std::string& statement, const std::string& column) {
  return "外部接口_单项查询\t" + escaped(statement) + "\t" + column;
}

std::string log_call(const std::string& operator_id, const std::string& text) {
  return "外部接口_日志报告\t" + operator_id + "\t035\t00007\t" + escaped(text);
}

}  // namespace kq::test
