// The year as a workbook a clerk prints: the year's grid (an employee a row, a month a column
// with its answer, the year's late, early and missed punches, a total and each month's average
// score) with the answers' legend beside it, and every month's counts on a sheet of their own.
#include <array>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "report/legend.h"
#include "report/reader_dates.h"
#include "report/sheet_text.h"
#include "report/translation.h"
#include "report/xlsx_workbook.h"
#include "report/year_sheet.h"

namespace kq::report {
namespace {

constexpr lxw_row_t head_row = 0, first_row = 1;
constexpr lxw_col_t first_month_column = 1, first_total_column = first_month_column + 12;

struct YearFormats {
  lxw_format* head;
  lxw_format* total;
  lxw_format* average;
  std::array<lxw_format*, 5> kinds;  // by AnswerKind
};

YearFormats make_formats(lxw_workbook* workbook) {
  YearFormats formats{add_head_format(workbook), add_total_format(workbook), add_average_format(workbook), {}};
  for (const AnswerLook& look : answer_looks()) {
    lxw_format* format = workbook_add_format(workbook);
    // A score reads plain; the answers that are no score stand out in their colour.
    if (look.kind != AnswerKind::score) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, look.colour);
      format_set_font_color(format, 0xFFFFFF);
    }
    formats.kinds.at(static_cast<std::size_t>(look.kind)) = format;
  }
  return formats;
}

// A score as a number, any other answer as its text.
void write_answer(Sheet& sheet, lxw_row_t row, lxw_col_t column, const YearCell& cell, const YearFormats& formats) {
  lxw_format* format = formats.kinds.at(static_cast<std::size_t>(cell.kind));
  if (cell.kind == AnswerKind::score && is_plain_number(cell.answer)) {
    sheet.number(row, column, std::strtod(cell.answer.c_str(), nullptr), format);
  } else {
    sheet.text(row, column, cell.kind == AnswerKind::failed ? kind_word(cell.kind) : cell.answer, format);
  }
}

std::string column_range(lxw_row_t first, lxw_col_t column, lxw_row_t last) {
  char text[64];
  lxw_rowcol_to_range(text, first, column, last, column);
  return text;
}

// The answers' legend beside the grid's first rows, so that it prints on the first page.
void write_legend_row(Sheet& sheet, lxw_row_t row, lxw_col_t column, const YearFormats& formats) {
  if (row == head_row) return sheet.text(row, column, tr("legend"), formats.head);
  const std::size_t entry = row - first_row;
  if (entry >= answer_looks().size()) return;
  const AnswerLook& look = answer_looks()[entry];
  sheet.text(row, column, look.word, formats.kinds.at(static_cast<std::size_t>(look.kind)));
  sheet.text(row, column + 1, tr(look.meaning));
}

void write_totals(Sheet& sheet, const YearSheet& year, lxw_row_t row, const YearFormats& formats) {
  const lxw_row_t last = row - 1;
  sheet.text(row, 0, tr("total"), formats.total);
  for (lxw_col_t column = first_month_column; column < first_total_column; ++column) {
    sheet.blank(row, column, formats.total);
  }
  const std::array<int64_t (YearRow::*)() const, 3> counts{&YearRow::late, &YearRow::early, &YearRow::missed};
  for (std::size_t c = 0; c < counts.size(); ++c) {
    int64_t total = 0;
    for (const YearRow& employee : year.rows) total += (employee.*counts[c])();
    const auto column = static_cast<lxw_col_t>(first_total_column + c);
    sheet.formula(row, column, "=SUM(" + column_range(first_row, column, last) + ")",
                                formats.total, static_cast<double>(total));
  }
  ++row;
  sheet.text(row, 0, tr("average score"), formats.average);
  for (int month = 1; month <= 12; ++month) {
    double sum = 0;
    int scores = 0;
    for (const YearRow& employee : year.rows) {
      const auto& cell = employee.months.at(static_cast<std::size_t>(month - 1));
      if (!cell || cell->kind != AnswerKind::score || !is_plain_number(cell->answer)) continue;
      sum += std::strtod(cell->answer.c_str(), nullptr);
      ++scores;
    }
    const auto column = static_cast<lxw_col_t>(first_month_column + month - 1);
    if (scores == 0) {
      sheet.blank(row, column, formats.average);
      continue;
    }
    sheet.formula(row, column, "=ROUND(AVERAGE(" + column_range(first_row, column, last) + "),2)", formats.average,
                  std::round(sum / scores * 100) / 100);
  }
}

void write_grid(Workbook& workbook, const YearSheet& year, const YearFormats& formats) {
  Sheet sheet = workbook.add_sheet(tr("year"));
  const lxw_col_t legend_column = first_total_column + 3 + 1;
  worksheet_set_column(sheet.get(), 0, 0, 14, nullptr);
  worksheet_set_column(sheet.get(), first_month_column, first_total_column - 1, 8, nullptr);
  worksheet_set_column(sheet.get(), first_total_column, first_total_column + 2, 8, nullptr);
  worksheet_set_column(sheet.get(), legend_column - 1, legend_column - 1, 2, nullptr);
  worksheet_set_column(sheet.get(), legend_column, legend_column, 11, nullptr);
  worksheet_set_column(sheet.get(), legend_column + 1, legend_column + 1, 48, nullptr);
  worksheet_set_row(sheet.get(), head_row, 30, nullptr);
  sheet.text(head_row, 0, tr("employee"), formats.head);
  for (int month = 1; month <= 12; ++month) {
    sheet.text(head_row, static_cast<lxw_col_t>(first_month_column + month - 1), reader_month(year.year, month), formats.head);
  }
  const std::array<const char*, 3> totals{tr("late"), tr("early"), tr("missed")};
  for (std::size_t c = 0; c < totals.size(); ++c) {
    sheet.text(head_row, static_cast<lxw_col_t>(first_total_column + c), totals[c], formats.head);
  }
  write_legend_row(sheet, head_row, legend_column, formats);
  lxw_row_t row = first_row;
  for (const YearRow& employee : year.rows) {
    sheet.text(row, 0, employee.employee);
    for (int month = 1; month <= 12; ++month) {
      const auto& cell = employee.months.at(static_cast<std::size_t>(month - 1));
      if (cell) write_answer(sheet, row, static_cast<lxw_col_t>(first_month_column + month - 1), *cell, formats);
    }
    sheet.number(row, first_total_column, static_cast<double>(employee.late()), nullptr);
    sheet.number(row, first_total_column + 1, static_cast<double>(employee.early()), nullptr);
    sheet.number(row, first_total_column + 2, static_cast<double>(employee.missed()), nullptr);
    write_legend_row(sheet, row, legend_column, formats);
    ++row;
  }
  for (; row < first_row + answer_looks().size(); ++row) write_legend_row(sheet, row, legend_column, formats);
  const auto last = static_cast<lxw_row_t>(year.rows.size());
  sheet.keep(worksheet_autofilter(sheet.get(), head_row, 0, last, first_total_column + 2));
  write_totals(sheet, year, std::max<lxw_row_t>(row, last + 1), formats);
  print_on_a4(sheet, tr_format(N_("&Lyear {year}&RPage &P of &N"), fmt::arg("year", year.year)));
}

// Every month of every employee, a row each, with its counts: what the grid's cells stand for. A
// year with more months than a sheet has rows ends with a row that says so.
void write_months(Workbook& workbook, const YearSheet& year, const YearFormats& formats) {
  Sheet sheet = workbook.add_sheet(tr("months"));
  worksheet_set_column(sheet.get(), 0, 0, 14, nullptr);
  worksheet_set_column(sheet.get(), 1, 3, 11, nullptr);
  worksheet_set_column(sheet.get(), 4, 6, 8, nullptr);
  worksheet_set_row(sheet.get(), head_row, 30, nullptr);
  const std::array<const char*, 7> heads{tr("employee"), tr("month"),  tr("answer"), tr("status"),
                                         tr("late"),     tr("early"), tr("missed")};
  for (std::size_t c = 0; c < heads.size(); ++c) sheet.text(head_row, static_cast<lxw_col_t>(c), heads[c], formats.head);
  constexpr lxw_row_t last_row = LXW_ROW_MAX - 1;
  lxw_row_t row = first_row;
  std::size_t left_out = 0;
  for (const YearRow& employee : year.rows) {
    for (int month = 1; month <= 12; ++month) {
      const auto& cell = employee.months.at(static_cast<std::size_t>(month - 1));
      if (!cell) continue;
      if (row >= last_row) {
        ++left_out;
        continue;
      }
      sheet.text(row, 0, employee.employee);
      sheet.text(row, 1, month_name(year.year, month));
      write_answer(sheet, row, 2, *cell, formats);
      sheet.text(row, 3, kind_word(cell->kind));
      if (cell->kind != AnswerKind::failed) {
        sheet.number(row, 4, cell->late, nullptr);
        sheet.number(row, 5, cell->early, nullptr);
        sheet.number(row, 6, cell->missed, nullptr);
      }
      ++row;
    }
  }
  sheet.keep(worksheet_autofilter(sheet.get(), head_row, 0, row - 1, 6));
  if (left_out > 0) {
    sheet.text(row, 0, tr_format("{count} more months than a sheet has rows: kq035 year --format csv lists them",
                                 fmt::arg("count", left_out)));
  }
  print_on_a4(sheet, tr_format(N_("&Lmonths of {year}&RPage &P of &N"), fmt::arg("year", year.year)),
              PageOrientation::portrait);
}

}  // namespace

void write_year_xlsx(const YearSheet& year, const std::string& path) {
  Workbook workbook(path);
  const YearFormats formats = make_formats(workbook.get());
  write_grid(workbook, year, formats);
  write_months(workbook, year, formats);
  workbook.finish();
}

}  // namespace kq::report
