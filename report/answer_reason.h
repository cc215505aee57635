// Why an employee's answer is what it is, in a line, from the month sheet alone: every kind says
// why, so that no report leaves an answer unexplained. kq035 explain says more where it can ask
// the server (why a day had no shift, what the server said when it refused a statement).
#pragma once

#include <string>

#include "report/month_sheet.h"

namespace kq::report {

// The words of a reason: English in JSON, which scripts read, or the reader's in a workbook.
enum class ReasonWords { english, reader };

// "" for a score: its rule blocks are its reason.
std::string answer_reason(const EmployeeSheet& sheet, ReasonWords words = ReasonWords::english);

// The phase a run stopped in, from the findings it recorded: "after the rules of 迟到".
std::string last_phase_reached(const EmployeeSheet& sheet, ReasonWords words = ReasonWords::english);

}  // namespace kq::report
