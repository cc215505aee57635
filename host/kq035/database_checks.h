// What the tool reads itself, beside the module, to tell a typo from a real result: whether an
// id has any record, whether a period holds punches, what the server refuses when the module
// answers "", and how many connections the server has free. None of them changes an answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/kq035/connection.h"
#include "host/kq035/period.h"

namespace kq::tool {

struct TableColumns {
  const char* table;
  std::vector<const char*> columns;
};

// The eight tables that the module reads and the columns it reads of each (UTF-8).
const std::vector<TableColumns>& module_tables();

// False when the employee (UTF-8) has no punch, no assignment and no exemption; nothing when
// the server refused to say.
std::optional<bool> employee_has_record(const Connection& connection, const std::string& employee);

// False when no punch record lies in the period; nothing when the server refused to say.
std::optional<bool> period_has_punches(const Connection& connection, const Period& period);

// The first refusal among the attendance tables and the columns the module reads, with its place
// ("column 打卡时间 of kqgl_sxb: Unknown column …"), or nothing when all of them can be read.
std::optional<std::string> refused_table(const Connection& connection);

// Where the daily walk looks for a day's shift: the shift of the day's first punch record and
// of the standing assignment, each nothing when there is no such row.
struct DayShiftSources {
  std::optional<std::string> first_punch_shift, assignment_shift;
};
// Nothing when the server refused to say. Texts in UTF-8; date_key "2007-01-05".
std::optional<DayShiftSources> day_shift_sources(const Connection& connection, const std::string& employee,
                                                 const std::string& date_key);

// The month of the latest punch record ("2007-12"); nothing when there is none or the server
// refused to say.
std::optional<std::string> latest_punch_month(const Connection& connection);

// The server's checksums of the attendance tables the module reads, one after another; a table
// that is missing has none. Nothing when the statement is refused or the connection is lost.
std::optional<std::string> attendance_checksums(const Connection& connection);

// The remark of a punch category (上班), as the punch checks read it; nothing when there is none
// or the server refused to say. UTF-8.
std::optional<std::string> category_remark(const Connection& connection, const std::string& category);

// How many more connections the server admits for this user beside those it has.
std::optional<long> free_connections(const Connection& connection);

// One line of hint on stderr: "no record of E9999 in this database: is the id right?".
void hint_unknown_employee(const Connection& connection, const std::string& employee);
// "the period 2007-01-01 to 2007-01-31 holds no punch records", when it holds none.
std::optional<std::string> no_punches_warning(const Connection& connection, const Period& period);
// That warning as one line on stderr.
void warn_period_without_punches(const Connection& connection, const Period& period);
// One line on stderr saying what the server refused, after the module answered "".
void explain_empty_answer(const Connection& connection);

}  // namespace kq::tool
