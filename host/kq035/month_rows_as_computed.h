// How a child run of `kq035 month` hands a month to kq035 serve: lines of JSON on stdout,
// {"warning": "…"} for what the tool warns of before it starts (a period without punches),
// {"total": N} once the employees are listed, {"row": …} for each employee in the report's
// order as soon as it is done (its line of --format json), then {"json": …} and {"csv": …}, the texts that
// `kq035 month --format json|csv` prints.
#pragma once

#include <string>

#include "host/kq035/month_report.h"
#include "report/text_sink.h"

namespace kq::tool {

// Prints the first lines as the month is computed.
MonthListener rows_as_computed_listener();
void print_rows_as_computed_warning(const std::string& warning);
// The last lines.
void write_rows_as_computed_end(const report::MonthSheet& month, const report::TextSink& out);

}  // namespace kq::tool
