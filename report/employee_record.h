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
// The same without reading its findings through: for a record whose frame holds_records has
// checked, or that this process has kept. A sheet built from it reads each event before it is
// told, so that findings that do not read back make a failed sheet, never a wrong one.
std::optional<EmployeeRecord> take_kept_record(std::string_view& records);
// Whether `records` is exactly `count` whole records, one after the other: their frames are
// walked, their findings left for the one reading that builds each sheet.
bool holds_records(std::string_view records, std::size_t count);

// Tells the findings of a record, in order, to `observer`, with their `texts`; false when they
// do not read back (the events before the one that does not are told).
bool replay_findings(std::string_view findings, RunObserver& observer, ToldTexts texts = ToldTexts::all);

}  // namespace kq::report
