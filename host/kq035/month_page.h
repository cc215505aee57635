// The month page as one self-contained HTML file: the page's styles and script inline, the month
// inside as the JSON and CSV texts that kq035 month prints, so that it works from file://.
#pragma once

#include <string>


namespace kq::tool {

// The period's first and last day as YYYY-MM-DD.
std::string month_page(const std::string& json_document, const std::string& csv_document, const std::string& first_day,
                       const std::string& last_day);

}  // namespace kq::tool
