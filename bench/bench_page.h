// The saved month page's figures, in headless Chromium.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kq::bench {

struct Figures;
struct Options;

// Writes the saved page of each database (name, employees) and opens it; the page_100k figures
// come from the last database (100,000 employees in a full run).
void measure_saved_pages(const Options& options, const std::string& socket,
                         const std::vector<std::pair<std::string, int>>& databases, Figures& figures);

}  // namespace kq::bench
