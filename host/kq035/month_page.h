// The month page as one self-contained HTML file: the page's styles and script inline, the month
// inside as the JSON and CSV texts that kq035 month prints, so that it works from file://.
#pragma once

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::tool {

// Writes the page as it goes, the month's sheets read twice (for the JSON and for the CSV).
void write_month_page(const report::MonthSheet& month, const report::TextSink& out);

}  // namespace kq::tool
