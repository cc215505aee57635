/*
 * Packs one employee's result into length-prefixed bytes and takes such bytes apart again. Both
 * append functions end in append_body, so scored and failed employees share one layout, which
 * take_kept_record has to read in the same field order. take_record adds a full reading of the
 * findings to that, while holds_records only walks the frames.
 */
#include "report/employee_record.h"

#include <cstdint>

#include "data/text_encoding.h"
#include "report/findings_format.h"

namespace kq::report {
namespace {

// A record: its length, then the employee, whether scored, the answer or the failure, and the
// findings.
void append_body(std::string& records, std::string_view employee, bool scored, std::string_view answer,
                 std::string_view findings) {
  // The length leaves out its own four bytes: employee "A1", answer "ok" and no findings give 4 +
  // 2 + 1 + 4 + 2 = 13, so 17 bytes are appended.
  const std::size_t body = sizeof(uint32_t) + employee.size() + 1 + sizeof(uint32_t) + answer.size() + findings.size();
  put(records, static_cast<uint32_t>(body));
  put(records, employee);
  put(records, static_cast<uint8_t>(scored));
  put(records, answer);
  records += findings;
}

}  // namespace

void append_record(std::string& records, std::string_view employee, const EmployeeScore& score) {
  if (!score.ok) return append_failed_record(records, employee, to_utf8(score.failure));
  append_body(records, employee, true, score.answer, score.findings.bytes());
}

void append_failed_record(std::string& records, std::string_view employee, std::string_view failure) {
  append_body(records, employee, false, failure, {});
}

std::optional<EmployeeRecord> take_kept_record(std::string_view& records) {
  ByteReader whole(records);
  const std::string_view body = whole.view();
  if (!whole.ok()) return std::nullopt;
  ByteReader in(body);
  EmployeeRecord record;
  record.employee = in.view();
  record.scored = in.flag();
  (record.scored ? record.answer : record.failure) = in.view();
  record.findings = in.rest();
  if (!in.ok()) return std::nullopt;
  // Taken before records moves on: with 37 bytes in hand and 20 after this record, bytes is the
  // first 17, length included.
  record.bytes = records.substr(0, records.size() - whole.rest().size());
  records = whole.rest();
  return record;
}

std::optional<EmployeeRecord> take_record(std::string_view& records) {
  // Reads from a copy, so the caller's view stays where it was when the findings fail.
  std::string_view rest = records;
  const std::optional<EmployeeRecord> record = take_kept_record(rest);
  RunObserver ignored;
  if (!record || !read_findings(record->findings, ignored, ToldTexts::none)) return std::nullopt;
  records = rest;
  return record;
}

bool holds_records(std::string_view records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!take_kept_record(records)) return false;
  }
  return records.empty();
}

bool replay_findings(std::string_view findings, RunObserver& observer, ToldTexts texts) {
  return read_findings(findings, observer, texts);
}

}  // namespace kq::report
