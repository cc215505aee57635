/*
 * Turns a CSV file of scoring rules into rows grouped by kind. read_rules_file takes the whole
 * file as bytes, has parse_csv split it into records, checks the column names and then each
 * record, and converts the texts from UTF-8 to GBK as it stores them. parse_csv judges only the
 * CSV form; field counts and kinds are checked afterwards. The first bad record throws, so a
 * caller gets all the rules or none.
 */
#include "host/kq035/rules_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/text_encoding.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

constexpr const char* kinds[] = {"迟到", "早退", "未打卡"};

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ToolError(report::tr_format("{path}: cannot read the rules file", fmt::arg("path", path)));
  std::ostringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  // Left in place, the mark would become part of the first column name and the header check would
  // refuse the file.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);  // a spreadsheet's byte-order mark
  return content;
}

std::string gbk_field(const std::string& path, int line, const std::string& field) {
  const auto gbk = exactly_to_gbk(field);
  if (!gbk) {
    throw ToolError(report::tr_format("{path} line {line}: \"{field}\" holds characters that GBK cannot hold",
                                      fmt::arg("path", path), fmt::arg("line", line), fmt::arg("field", field)));
  }
  return *gbk;
}

}  // namespace

std::vector<CsvRecord> parse_csv(const std::string& text) {
  std::vector<CsvRecord> records;
  CsvRecord record{1, {""}};
  int line = 1;
  // any is set once a record has shown a quote, a comma or a character; it tells a line holding
  // just "" (one empty field) from a blank line, which is dropped.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        record.fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        record.fields.back() += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      record.fields.emplace_back();
      any = true;
    } else if (c == '\n' || c == '\r') {
      // A lone CR ends a record as well; CRLF is taken as one break, so line rises by one.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !record.fields.back().empty()) records.push_back(record);
      record = CsvRecord{++line, {""}};
      any = false;
    } else {
      record.fields.back() += c;
      any = true;
    }
  }
  if (any || !record.fields.back().empty()) records.push_back(record);
  return records;
}

std::map<std::string, std::vector<RuleRow>> read_rules_file(const std::string& path) {
  const std::vector<CsvRecord> records = parse_csv(file_text(path));
  const std::vector<std::string> head{"kind", "condition", "sign", "amount"};
  if (records.empty() || records.front().fields != head) {
    throw ToolError(report::tr_format("{path}: the first line must name the columns kind,condition,sign,amount",
                                      fmt::arg("path", path)));
  }
  std::map<std::string, std::vector<RuleRow>> rules;
  for (auto record = records.begin() + 1; record != records.end(); ++record) {
    if (record->fields.size() != head.size()) {
      throw ToolError(report::tr_format("{path} line {line}: {fields} fields, not the 4 of kind,condition,sign,amount",
                                        fmt::arg("path", path), fmt::arg("line", record->line),
                                        fmt::arg("fields", record->fields.size())));
    }
    const std::string& kind = record->fields[0];
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) {
      throw ToolError(report::tr_format("{path} line {line}: the kind \"{kind}\" is none of 迟到, 早退, 未打卡",
                                        fmt::arg("path", path), fmt::arg("line", record->line), fmt::arg("kind", kind)));
    }
    // The kind has matched the list by now, so only the three free texts need the exact
    // conversion. push_back keeps the file's order within a kind, and a kind without rows gets no
    // entry.
    rules[to_gbk(kind)].push_back({gbk_field(path, record->line, record->fields[1]),
                                   gbk_field(path, record->line, record->fields[2]),
                                   gbk_field(path, record->line, record->fields[3])});
  }
  return rules;
}

}  // namespace kq::tool
