// One employee's scoring run as bytes: the id, the answer or why there is none, and what the run
// found, event by event. The one form in which a worker hands an employee to the report, the
// report keeps it until it is written, and a child run of the tool hands it to the web server;
// the sheet is built from it only where it is written. Far cheaper than JSON both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/findings_format.h"
#include "report/snapshot_engine.h"
#include "scoring/run_observer.h"

namespace kq::report {

// A record read back: views into the bytes it was read from.
struct EmployeeRecord {
  std::string_view bytes;     // the whole record
  std::string_view employee;  // GBK
  bool scored = false;        // false: the employee failed, and has no answer
  std::string_view answer;    // GBK: the module's answer, when scored
  std::string_view failure;   // UTF-8: why there is no answer, when not scored
  std::string_view findings;  // what the run found, as replay_findings reads it
};

// Appends the record of an employee (GBK id) scored by one of the engines; a score that is not
// ok is recorded as failed, with its failure (GBK) in UTF-8.
void append_record(std::string& records, std::string_view employee, const EmployeeScore& score);
// Appends the record of an employee (GBK id) that has no answer, with what went wrong (UTF-8).
void append_failed_record(std::string& records, std::string_view employee, std::string_view failure);

// The record that begins `records`, which then begins after it; nothing when the record is cut
// short or its findings do not read back. For records from another process.
std::optional<EmployeeRecord> take_record(std::string_view& records);
// The same for a record that take_record has read before and this process has kept: its findings
// are not read through again.
std::optional<EmployeeRecord> take_kept_record(std::string_view& records);

// Tells the findings of a record, in order, to `observer`, with their `texts`.
void replay_findings(std::string_view findings, RunObserver& observer, ToldTexts texts = ToldTexts::all);

}  // namespace kq::report
