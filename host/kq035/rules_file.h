// The rules that `kq035 rules try` scores with: a CSV file whose first line names its columns
// kind,condition,sign,amount, one rule a row in the order they are tried, kinds 迟到, 早退, 未打卡.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scoring/run_reads.h"

namespace kq::tool {

// The rules of each kind (GBK kinds and texts), in the file's order. A file that cannot be read,
// or a row that is no rule, throws a ToolError naming the file and the line.
std::map<std::string, std::vector<RuleRow>> read_rules_file(const std::string& path);

// The fields of each record of a CSV text (RFC 4180: quotes, doubled quotes, CRLF, line breaks
// inside quotes), with the line on which each record begins.
struct CsvRecord {
  int line = 0;
  std::vector<std::string> fields;
};
std::vector<CsvRecord> parse_csv(const std::string& text);

}  // namespace kq::tool
