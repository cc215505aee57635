// An employee's month sheet from the record of its scoring run: the scoring code's findings
// told again to an observer that fills in the sheet, day by day and rule block by rule block.
#pragma once

#include <string>
#include <vector>

#include "report/employee_record.h"
#include "report/month_sheet.h"

namespace kq::report {

// YYYY-MM-DD of every day of the period.
std::vector<std::string> period_dates(const SheetPeriod& period);

// Why a sheet is failed whose record's findings do not read back.
inline constexpr const char* unreadable_findings = "the worker's answer could not be read";

// The sheet of the employee of a record, over the period its run covered; with `parts` counts,
// without its days and its punches (period_days still counts the days). Failed, with
// unreadable_findings, when the findings do not read back.
EmployeeSheet sheet_of(const EmployeeRecord& record, const SheetPeriod& period, SheetParts parts = SheetParts::whole);

// What the record's answer says: its kind, or failed.
AnswerKind kind_of(const EmployeeRecord& record);

}  // namespace kq::report
