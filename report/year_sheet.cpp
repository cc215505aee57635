#include "report/year_sheet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "report/reader_dates.h"
#include "report/sheet_text.h"
#include "report/text_width.h"
#include "report/translation.h"

namespace kq::report {
namespace {

using Row = std::vector<std::string>;

// The head in the reader's words, in every format but JSON.
Row head_row(const YearSheet& year) {
  Row head{tr("employee")};
  for (int month = 1; month <= 12; ++month) head.push_back(reader_month(year.year, month));
  head.insert(head.end(), {tr("late"), tr("early"), tr("missed")});
  return head;
}

// A month that could not be scored says so in the reader's words for people; CSV keeps the word
// that scripts compare with.
std::string cell_text(const std::optional<YearCell>& cell, bool reader_words) {
  if (!cell) return "";
  if (cell->kind != AnswerKind::failed) return cell->answer;
  return reader_words ? tr("failed") : "failed";
}

Row year_row(const YearRow& row, bool reader_words) {
  Row cells{row.employee};
  for (const auto& month : row.months) cells.push_back(cell_text(month, reader_words));
  cells.insert(cells.end(), {std::to_string(row.late()), std::to_string(row.early()), std::to_string(row.missed())});
  return cells;
}

template <typename Count>
int64_t year_total(const YearRow& row, Count count) {
  int64_t total = 0;
  for (const auto& month : row.months) {
    if (month && month->kind != AnswerKind::failed) total += count(*month);
  }
  return total;
}

}  // namespace

int64_t YearRow::late() const { return year_total(*this, [](const YearCell& c) { return c.late; }); }
int64_t YearRow::early() const { return year_total(*this, [](const YearCell& c) { return c.early; }); }
int64_t YearRow::missed() const { return year_total(*this, [](const YearCell& c) { return c.missed; }); }

void YearSheet::take(std::size_t row, int month, const EmployeeSheet& sheet) {
  YearCell cell{sheet.kind == AnswerKind::failed ? sheet.failure : sheet.answer, sheet.kind, sheet.late, sheet.early,
                sheet.missed};
  rows.at(row).months.at(static_cast<std::size_t>(month - 1)) = std::move(cell);
}

std::string month_name(int year, int month) { return fmt::format("{:04}-{:02}", year, month); }

void write_year_table(const YearSheet& year, const TextSink& out) {
  std::vector<Row> lines{head_row(year)};
  for (const YearRow& row : year.rows) lines.push_back(year_row(row, true));
  std::vector<std::size_t> widths(lines.front().size(), 0);
  for (const Row& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], display_width(line[i]));
  }
  for (const Row& line : lines) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::string fill(widths[i] - display_width(line[i]), ' ');
      text += (i == 0 ? "" : "  ") + (i == 0 ? line[i] + fill : fill + line[i]);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out(text + "\n");
  }
}

void write_year_csv(const YearSheet& year, bool byte_order_mark, const TextSink& out) {
  if (byte_order_mark) out("\xEF\xBB\xBF");
  const auto write = [&out](const Row& row) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i == 0 ? "" : ",") + csv_cell(row[i]);
    out(line + "\n");
  };
  write(head_row(year));
  for (const YearRow& row : year.rows) write(year_row(row, false));
}

void write_year_json(const YearSheet& year, const TextSink& out) {
  using json = nlohmann::ordered_json;
  out("{\"year\":" + std::to_string(year.year) + ",\"employees\":[");
  for (std::size_t r = 0; r < year.rows.size(); ++r) {
    const YearRow& row = year.rows[r];
    json months = json::array();
    for (int m = 1; m <= 12; ++m) {
      const auto& cell = row.months[static_cast<std::size_t>(m - 1)];
      if (!cell) {
        months.push_back({{"month", month_name(year.year, m)}, {"answer", nullptr}});
        continue;
      }
      json month{{"month", month_name(year.year, m)}, {"answer", cell->answer}, {"status", kind_word(cell->kind)}};
      if (cell->kind != AnswerKind::failed) month.update({{"late", cell->late}, {"early", cell->early}, {"missed", cell->missed}});
      months.push_back(std::move(month));
    }
    const json line{{"employee", row.employee}, {"months", months}, {"late", row.late()}, {"early", row.early()},
                    {"missed", row.missed()}};
    out((r == 0 ? "\n" : ",\n") + line.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  out("\n]}\n");
}

}  // namespace kq::report
