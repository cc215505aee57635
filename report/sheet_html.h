// The month page as one self-contained HTML file: the page's styles and script inline, the month
// inside in the compact form of report/page_data.h, so that it works from file://.
#pragma once

#include <string_view>

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::report {

// The page's own files, as the caller keeps them: its HTML, which links "style.css" and
// "app.js" and holds the marker <meta name="kq035-policy">, and those two files.
struct PageFiles {
  std::string_view html, style, script;
};

// Writes the page as it goes, the month's sheets read three times (grid, JSON and CSV).
// Throws std::runtime_error when the page's files do not fit together.
void write_month_page(const MonthSheet& month, const PageFiles& files, const TextSink& out);

}  // namespace kq::report
