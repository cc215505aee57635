/*
 * Prints JSON messages, one to a line, for a reader that follows a month while it is computed.
 * Short messages are built whole and flushed at once; the two closing texts cover the whole month,
 * so they are escaped and passed to the sink piece by piece, JSON before CSV.
 */
#include "host/kq035/month_rows_as_computed.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>

#include "host/kq035/commands.h"
#include "report/sheet_json.h"
#include "report/sheet_text.h"

namespace kq::tool {
namespace {

void print_line(const std::string& line) {
  // Without the flush, lines written to a pipe would wait in the stdout buffer.
  print(line + "\n");
  std::fflush(stdout);
}

// Stays on one line, as dump escapes line breaks within strings. Bytes that are not UTF-8 are
// replaced instead of making dump throw.
std::string message(const char* kind, const nlohmann::json& value) {
  return nlohmann::json({{kind, value}}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// {"kind":"…"} with the text that `write` writes inside the quotes, escaped piece by piece.
void write_message(const char* kind, const report::TextSink& out,
                   const std::function<void(const report::TextSink&)>& write) {
  out(std::string("{\"") + kind + "\":\"");
  write([&out](std::string_view piece) {
    // Each piece is escaped alone, so none may end inside a UTF-8 character. The quotes that dump
    // adds are cut off again.
    const std::string quoted = nlohmann::json(piece).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out(std::string_view(quoted).substr(1, quoted.size() - 2));
  });
  out("\"}\n");
}

}  // namespace

MonthListener rows_as_computed_listener() {
  return {[](std::size_t total) { print_line(message("total", total)); },
          [](const report::EmployeeSheet& sheet) { print_line("{\"row\":" + report::employee_json_line(sheet) + "}"); }};
}

void print_rows_as_computed_warning(const std::string& warning) { print_line(message("warning", warning)); }

void write_rows_as_computed_end(const report::MonthSheet& month, const report::TextSink& out) {
  write_message("json", out, [&month](const report::TextSink& text) { report::write_month_json(month, text); });
  write_message("csv", out, [&month](const report::TextSink& text) { report::write_month_csv(month, {}, text); });
}

}  // namespace kq::tool
