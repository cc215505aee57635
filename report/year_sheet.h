// A year at a glance: one row per employee, one cell per calendar month holding the module's
// answer for that month as a host scores it (one period per month), with the month's counts, and
// the year's totals of late, early and missed punches. Written as a table, CSV, JSON and a workbook.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::report {

struct YearCell {
  std::string answer;  // the failure, for the failed kind
  AnswerKind kind = AnswerKind::failed;
  int32_t late = 0, early = 0, missed = 0;
};

struct YearRow {
  std::string employee;
  std::array<std::optional<YearCell>, 12> months;  // January first; empty for a month not scored
  int64_t late() const;
  int64_t early() const;
  int64_t missed() const;
};

struct YearSheet {
  int year = 0;
  std::vector<YearRow> rows;  // in the report's order

  // The employee's cell of the month (1 to 12), from its month sheet.
  void take(std::size_t row, int month, const EmployeeSheet& sheet);
};

// "2007-01".
std::string month_name(int year, int month);

void write_year_table(const YearSheet& year, const TextSink& out);
void write_year_csv(const YearSheet& year, bool byte_order_mark, const TextSink& out);
void write_year_json(const YearSheet& year, const TextSink& out);
// The year's grid with its legend, totals and averages, and every month's counts (year_xlsx.cpp).
// Writes beside `path` and puts the workbook in its place whole; throws std::runtime_error when
// it cannot.
void write_year_xlsx(const YearSheet& year, const std::string& path);

}  // namespace kq::report
