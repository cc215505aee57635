// The saved month page's figures: `kq035 month --format html` of each bench database written to
// a file, then opened from file:// in headless Chromium by the browser test's driver
// (tests/browser/page_figures.mjs): its size, the seconds to its first rows and to its whole
// month, the largest memory of any browser process, its document nodes, the longest frame while
// it scrolls, filter and sort times.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/bench_figures.h"
#include "bench/bench_options.h"
#include "bench/bench_page.h"
#include "bench/bench_process.h"

namespace kq::bench {
namespace {

namespace fs = std::filesystem;

// The shell's quoting of one word.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The command's standard output, or nothing when it fails.
std::optional<std::string> output_of(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (std::size_t read = 0; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, read);
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The number after "name": in the driver's JSON object, or -1.
double json_number(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  return std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

struct PageFigures {
  double file_mib = 0, first_rows = 0, complete = 0, peak_mib = 0, nodes = 0, scroll_frame_ms = 0, filter_ms = 0,
         sort_ms = 0;
};

std::optional<PageFigures> measure_page(const std::string& tool, const std::string& socket, const std::string& database,
                                        const fs::path& folder) {
  const fs::path page = folder / (database + ".html");
  const std::string month = quoted(tool) + " month --month 2007-01 --format html --socket " + quoted(socket) +
                            " --user root --database " + quoted(database) + " > " + quoted(page.string()) + " 2>/dev/null";
  // Exit 1: some employees could not be scored, the page is written all the same.
  const int status = std::system(month.c_str());
  if (status == -1 || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) return std::nullopt;
  const std::string driver = "bash " + quoted(std::string(KQ_SOURCE_DIR) + "/tests/browser/run.sh") + " " +
                             quoted((folder / "browser").string()) + " page_figures.mjs " + quoted(page.string());
  const auto json = output_of(driver);
  fs::remove(page);
  if (!json || json->find("\"state\":\"complete\"") == std::string::npos) return std::nullopt;
  return PageFigures{json_number(*json, "file_mib"),      json_number(*json, "first_rows_seconds"),
                     json_number(*json, "complete_seconds"), json_number(*json, "browser_peak_mib"),
                     json_number(*json, "document_nodes"), json_number(*json, "scroll_longest_frame_ms"),
                     json_number(*json, "filter_ms"), json_number(*json, "sort_ms")};
}

}  // namespace

void measure_saved_pages(const Options& options, const std::string& socket,
                         const std::vector<std::pair<std::string, int>>& databases, Figures& figures) {
  report("\n== saved month page: kq035 month --format html, opened from file:// in headless Chromium\n");
  const std::string tool = tool_path(options);
  const fs::path folder = fs::temp_directory_path() / ("kq035-bench-page-" + std::to_string(getpid()));
  fs::create_directories(folder);
  report("  %9s %10s %12s %12s %14s %8s %10s %10s %8s\n", "employees", "file MiB", "first rows s", "complete s",
         "browser MiB", "nodes", "scroll ms", "filter ms", "sort ms");
  for (const auto& [database, employees] : databases) {
    const auto page = measure_page(tool, socket, database, folder);
    if (!page) {
      report("  %9d the page could not be written or opened\n", employees);
      continue;
    }
    report("  %9d %10.1f %12.2f %12.2f %14.0f %8.0f %10.1f %10.1f %8.1f\n", employees, page->file_mib, page->first_rows,
           page->complete, page->peak_mib, page->nodes, page->scroll_frame_ms, page->filter_ms, page->sort_ms);
    if (&database == &databases.back().first) {
      figures.page_100k_first_rows_seconds = page->first_rows;
      figures.page_100k_complete_seconds = page->complete;
      figures.page_100k_browser_peak_mib = page->peak_mib;
    }
  }
  report("  (browser MiB: the largest resident memory any one of the browser's processes reached; scroll ms:\n"
         "   the longest frame while the grid scrolls a screenful each frame)\n");
  fs::remove_all(folder);
}

}  // namespace kq::bench
