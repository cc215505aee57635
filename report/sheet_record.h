// An employee's sheet as a compact record of bytes: how the tool's workers hand sheets to the
// report, and how the report keeps them until they are written. Far cheaper than JSON both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/month_sheet.h"

namespace kq::report {

// Appends the sheet's record to `records`.
void append_sheet_record(std::string& records, const EmployeeSheet& sheet);

// The sheet whose record begins `records`, which then begins after it; nothing when the record
// is cut short or not a sheet's.
std::optional<EmployeeSheet> take_sheet_record(std::string_view& records);

}  // namespace kq::report
