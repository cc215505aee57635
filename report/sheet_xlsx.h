// The month sheet as an XLSX workbook (libxlsxwriter): a grid of the days, a summary and the
// rules applied, set up to print on A4 landscape.
#pragma once

#include <string>

#include "report/month_sheet.h"

namespace kq::report {

// Writes the workbook at `path` (through a temporary file beside it, so that a failed run
// leaves no half workbook); throws std::runtime_error when it cannot.
void write_month_xlsx(const MonthSheet& month, const std::string& path);

}  // namespace kq::report
