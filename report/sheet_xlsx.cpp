#include "report/sheet_xlsx.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "data/datetime.h"
#include "report/answer_reason.h"
#include "report/legend.h"
#include "report/punches_that_matter.h"
#include "report/reader_dates.h"
#include "report/sheet_builder.h"
#include "report/sheet_columns.h"
#include "report/sheet_text.h"
#include "report/translation.h"
#include "report/visible_text.h"
#include "report/xlsx_workbook.h"

namespace kq::report {
namespace {

constexpr lxw_row_t head_row = 0, first_row = 1;
constexpr lxw_col_t first_day_column = 2;

struct Formats {
  lxw_format* head;
  lxw_format* total;
  lxw_format* average;  // a total shown with two decimals
  lxw_format* wrapped;
  lxw_format* minutes;  // minutes with two decimals
  std::map<CellState, lxw_format*> days;
};

Formats make_formats(lxw_workbook* workbook) {
  Formats formats{add_head_format(workbook), add_total_format(workbook), add_average_format(workbook),
                  workbook_add_format(workbook), workbook_add_format(workbook), {}};
  format_set_num_format(formats.minutes, "0.00");
  format_set_text_wrap(formats.wrapped);
  format_set_align(formats.wrapped, LXW_ALIGN_VERTICAL_TOP);
  for (const DayLook& look : day_looks()) {
    lxw_format* format = workbook_add_format(workbook);
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_bg_color(format, look.colour);
    format_set_align(format, LXW_ALIGN_CENTER);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_border_color(format, 0xBFBFBF);
    formats.days[look.state] = format;
  }
  return formats;
}

// A plain number is stored as a number, anything else as text.
void write_value(Sheet& sheet, lxw_row_t row, lxw_col_t column, const std::string& text) {
  if (is_plain_number(text)) {
    sheet.number(row, column, std::strtod(text.c_str(), nullptr), nullptr);
  } else {
    sheet.text(row, column, text);
  }
}

void write_head(Sheet& sheet, const std::vector<std::string>& head, const Formats& formats) {
  for (std::size_t i = 0; i < head.size(); ++i) sheet.text(head_row, static_cast<lxw_col_t>(i), head[i], formats.head);
}

std::string range(lxw_row_t first, lxw_col_t column, lxw_row_t last) {
  char text[64];
  lxw_rowcol_to_range(text, first, column, last, column);
  return text;
}

// A day of the sheets (YYYY-MM-DD) as the reader writes it.
std::string reader_day(const std::string& date) {
  if (date.size() < 10) return date;
  return reader_date(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)));
}

// A4, one page wide, the head row and the id column on every page; `page_head` is the printed
// page's head, with the month's {first} and {last} days.
void set_up_printing(Sheet& sheet, const MonthSheet& month, const char* page_head,
                     PageOrientation orientation = PageOrientation::landscape) {
  print_on_a4(sheet,
              tr_format(page_head, fmt::arg("first", reader_day(month.first_day())), fmt::arg("last", reader_day(month.last_day()))),
              orientation);
}

std::string weekday_of(const std::string& date) {
  const std::optional<Datetime> day = parse_datetime(date);
  return day ? reader_weekday(weekday_number(*day), WeekdayForm::short_head) : "";
}

std::string answer_cell(const EmployeeSheet& sheet) { return sheet.kind == AnswerKind::failed ? sheet.failure : sheet.answer; }

// Every day of the month, as the sheets list them.
std::vector<std::string> month_dates(const MonthSheet& month) {
  const std::optional<Datetime> first = parse_datetime(month.first_day()), last = parse_datetime(month.last_day());
  if (!first || !last) return {};
  return period_dates({*first, *last});
}

// The legend beside the grid's first rows, so that it prints on the first page: a blank column,
// then each state's symbol and meaning, one a row.
class GridLegend {
 public:
  GridLegend(Sheet& sheet, lxw_col_t first_column, const Formats& formats)
      : sheet_(sheet), column_(first_column + 1), formats_(formats) {
    sheet.keep(worksheet_set_column(sheet.get(), first_column, first_column, 2, nullptr));
    sheet.keep(worksheet_set_column(sheet.get(), column_, column_, 7, nullptr));
    sheet.keep(worksheet_set_column(sheet.get(), column_ + 1, column_ + 1, 36, nullptr));
  }
  // The legend's part in the row (from the head row on), written with the row.
  void write_row(lxw_row_t row) {
    if (row == head_row) {
      sheet_.text(row, column_, tr("legend"), formats_.head);
      return;
    }
    const std::size_t entry = row - first_row;
    if (entry >= day_looks().size()) return;
    sheet_.text(row, column_, day_looks()[entry].legend, formats_.days.at(day_looks()[entry].state));
    sheet_.text(row, column_ + 1, tr(day_looks()[entry].meaning));
  }
  // The legend's rows beyond the last employee's.
  void finish(lxw_row_t next_row) {
    for (; next_row < first_row + day_looks().size(); ++next_row) write_row(next_row);
  }

 private:
  Sheet& sheet_;
  lxw_col_t column_;
  const Formats& formats_;
};

// The rows of a sheet are written in order and each only once: heights and widths come first.
void write_grid(Workbook& workbook, const MonthSheet& month, const Formats& formats) {
  Sheet sheet = workbook.add_sheet(tr("grid"));
  const std::vector<std::string> dates = month_dates(month);
  worksheet_set_column(sheet.get(), 0, 0, 14, nullptr);
  worksheet_set_column(sheet.get(), 1, 1, 10, nullptr);
  if (!dates.empty()) {
    sheet.keep(worksheet_set_column(sheet.get(), first_day_column, static_cast<lxw_col_t>(first_day_column + dates.size() - 1), 4.3, nullptr));
  }
  worksheet_set_row(sheet.get(), head_row, 30, nullptr);
  std::vector<std::string> head{tr("employee"), tr("answer")};
  for (const std::string& date : dates) head.push_back(fmt::format("{}\n{}", std::stoi(date.substr(8)), weekday_of(date)));
  write_head(sheet, head, formats);
  GridLegend legend(sheet, static_cast<lxw_col_t>(first_day_column + dates.size()), formats);
  legend.write_row(head_row);
  lxw_row_t row = first_row;
  month.for_each([&](const EmployeeSheet& employee) {
    sheet.text(row, 0, employee.employee);
    write_value(sheet, row, 1, answer_cell(employee));
    for (std::size_t d = 0; d < employee.days.size(); ++d) {
      const CellState state = cell_state(employee, employee.days[d]);
      sheet.text(row, static_cast<lxw_col_t>(first_day_column + d), day_symbol(state, employee.days[d]),
                 formats.days.at(state));
    }
    legend.write_row(row);
    ++row;
  });
  legend.finish(row);
  // TRANSLATORS: a printed page's head: &L and &R begin its left and right parts, &P is the page's
  // number and &N the number of pages.
  set_up_printing(sheet, month, N_("&Ldays {first} to {last}&RPage &P of &N"));
}

// The summary's head words, for people: "working days", not working_days.
std::string readable_header(const CountColumn& column) {
  std::string words = tr(column.header);
  for (char& c : words) c = c == '_' ? ' ' : c;
  return words;
}

// A total of these columns means something (late punches of everyone); of the others (days of the
// period, working days) it does not.
bool totals_mean_something(const CountColumn& column) {
  const std::string_view header = column.header;
  return header == "late" || header == "early" || header == "missed" || header.ends_with("_points");
}

void write_summary(Workbook& workbook, const MonthSheet& month, const Formats& formats) {
  Sheet sheet = workbook.add_sheet(tr("summary"));
  const auto why_column = static_cast<lxw_col_t>(3 + count_columns().size());
  worksheet_set_column(sheet.get(), 0, 0, 14, nullptr);
  worksheet_set_column(sheet.get(), 1, 2, 11, nullptr);
  sheet.keep(worksheet_set_column(sheet.get(), 3, static_cast<lxw_col_t>(why_column - 1), 10, nullptr));
  worksheet_set_column(sheet.get(), why_column, why_column, 40, nullptr);
  worksheet_set_row(sheet.get(), head_row, 45, nullptr);
  std::vector<std::string> head{tr("employee"), tr("answer"), tr("kind")};
  for (const CountColumn& column : count_columns()) head.push_back(readable_header(column));
  head.emplace_back(tr("why"));
  write_head(sheet, head, formats);
  lxw_row_t row = first_row;
  double score_sum = 0;
  int scores = 0;
  std::vector<int64_t> totals(count_columns().size(), 0);
  month.for_each([&](const EmployeeSheet& employee) {
    sheet.text(row, 0, employee.employee);
    write_value(sheet, row, 1, answer_cell(employee));
    sheet.text(row, 2, tr(kind_word(employee.kind)));
    if (employee.kind == AnswerKind::score && is_plain_number(employee.answer)) {
      score_sum += std::strtod(employee.answer.c_str(), nullptr);
      ++scores;
    }
    for (std::size_t c = 0; c < count_columns().size() && employee.kind != AnswerKind::failed; ++c) {
      const int64_t value = count_columns()[c].value(employee);
      totals[c] += value;
      sheet.number(row, static_cast<lxw_col_t>(3 + c), static_cast<double>(value), nullptr);
    }
    sheet.text(row, why_column, answer_reason(employee, ReasonWords::reader));
    ++row;
  });
  const lxw_row_t last = row - 1;
  sheet.keep(worksheet_autofilter(sheet.get(), head_row, 0, last, why_column));
  sheet.text(row, 0, tr("total"), formats.total);
  for (std::size_t c = 0; c < totals.size(); ++c) {
    const auto column = static_cast<lxw_col_t>(3 + c);
    if (!totals_mean_something(count_columns()[c])) {
      sheet.blank(row, column, formats.total);
      continue;
    }
    sheet.formula(row, column, "=SUM(" + range(first_row, column, last) + ")",
                                formats.total, static_cast<double>(totals[c]));
  }
  ++row;
  sheet.text(row, 0, tr("average score"), formats.total);
  if (scores > 0) {
    sheet.formula(row, 1, "=ROUND(AVERAGE(" + range(first_row, 1, last) + "),2)",
                                formats.average, std::round(score_sum / scores * 100) / 100);
  } else {
    sheet.text(row, 1, tr("none"), formats.total);
  }
  set_up_printing(sheet, month, N_("&Lsummary {first} to {last}&RPage &P of &N"));
}

void write_rules(Workbook& workbook, const MonthSheet& month, const Formats& formats) {
  Sheet sheet = workbook.add_sheet(tr("rules"));
  worksheet_set_column(sheet.get(), 0, 0, 14, nullptr);
  worksheet_set_column(sheet.get(), 3, 3, 6, nullptr);
  // Expressions wrap within their cells rather than being cut at the cell's edge.
  worksheet_set_column(sheet.get(), 4, 4, 30, formats.wrapped);
  worksheet_set_column(sheet.get(), 6, 6, 40, formats.wrapped);
  worksheet_set_column(sheet.get(), 9, 10, 11, nullptr);
  write_head(sheet, {tr("employee"), tr("kind"), tr("count"), tr("rule"), tr("condition"), tr("sign"), tr("amount expression"),
                     tr("amount"), tr("points"), tr("score before"), tr("score after")},
             formats);
  lxw_row_t row = first_row;
  month.for_each([&](const EmployeeSheet& employee) {
    for (const SheetRuleBlock& block : employee.rules) {
      sheet.text(row, 0, employee.employee);
      sheet.text(row, 1, block.kind);
      sheet.number(row, 2, block.count, nullptr);
      if (block.rule) {
        sheet.number(row, 3, *block.rule, nullptr);
        sheet.text(row, 4, block.condition, formats.wrapped);
        sheet.text(row, 5, block.sign);
        sheet.text(row, 6, block.amount_expression, formats.wrapped);
        sheet.number(row, 7, block.amount, nullptr);
      } else {
        sheet.text(row, 4, tr("none held"));
      }
      sheet.number(row, 8, static_cast<double>(block.points), nullptr);
      write_value(sheet, row, 9, block.score_before);
      write_value(sheet, row, 10, block.score_after);
      ++row;
    }
  });
  set_up_printing(sheet, month, N_("&Lrules {first} to {last}&RPage &P of &N"));
}

// A punch's verdict for people.
const char* verdict_text(PunchFinding finding) {
  switch (finding) {
    case PunchFinding::missing: return tr("missing");
    case PunchFinding::late: return tr("late");
    case PunchFinding::early: return tr("early");
    case PunchFinding::on_time: return tr("on time");
    case PunchFinding::not_checked: return tr("not checked");
  }
  return "";
}

// Shows only the punches that are not on time: the verdict's filter, and the rows it hides hidden,
// so that the sheet opens, and prints, with the punches a clerk looks at; clearing the filter
// shows every punch.
void filter_to_punches_that_matter(Sheet& sheet, lxw_col_t verdict_column) {
  std::string on_time = tr("on time"), not_checked = tr("not checked");
  lxw_filter_rule not_on_time{LXW_FILTER_CRITERIA_NOT_EQUAL_TO, on_time.data(), 0};
  lxw_filter_rule checked{LXW_FILTER_CRITERIA_NOT_EQUAL_TO, not_checked.data(), 0};
  sheet.keep(worksheet_filter_column2(sheet.get(), verdict_column, &not_on_time, &checked, LXW_FILTER_AND));
}

// Every punch of every employee, one a row, the missing ones among them, filtered to those that
// are not on time. A month with more punches than a sheet has rows ends with a row that says so.
void write_punches(Workbook& workbook, const MonthSheet& month, const Formats& formats) {
  Sheet sheet = workbook.add_sheet(tr("punches"));
  worksheet_set_column(sheet.get(), 0, 0, 14, nullptr);
  worksheet_set_column(sheet.get(), 1, 1, 11, nullptr);
  worksheet_set_column(sheet.get(), 2, 5, 9, nullptr);
  worksheet_set_column(sheet.get(), 6, 6, 11, nullptr);
  worksheet_set_column(sheet.get(), 7, 7, 22, nullptr);
  worksheet_set_row(sheet.get(), head_row, 30, nullptr);
  write_head(sheet, {tr("employee"), tr("date"), tr("time"), tr("category"), tr("remark"), tr("expected"), tr("verdict"),
                     tr("minutes late or early")},
             formats);
  constexpr lxw_row_t last_row = LXW_ROW_MAX - 1;
  lxw_row_t row = first_row;
  std::size_t left_out = 0;
  month.for_each_record([&](const EmployeeRecord& record) {
    const std::string employee = visible_gbk(record.employee);
    for (const SheetPunch& punch : every_punch_of(record)) {
      if (row >= last_row) {
        ++left_out;
        continue;
      }
      lxw_format* marked = punch.finding == PunchFinding::missing ? formats.days.at(CellState::missing)
                           : punch.seconds_off                      ? formats.days.at(CellState::late_or_early)
                                                                    : nullptr;
      if (punch.finding == PunchFinding::on_time || punch.finding == PunchFinding::not_checked) {
        lxw_row_col_options hidden{1, 0, 0};
        sheet.keep(worksheet_set_row_opt(sheet.get(), row, LXW_DEF_ROW_HEIGHT, nullptr, &hidden));
      }
      sheet.text(row, 0, employee);
      sheet.text(row, 1, punch.date);
      sheet.text(row, 2, punch.time);
      sheet.text(row, 3, punch.category.value_or(""));
      sheet.text(row, 4, punch.remark.value_or(""));
      sheet.text(row, 5, punch.expected);
      sheet.text(row, 6, punch.count == 1 ? verdict_text(punch.finding)
                                                 : tr_format("{count} missing", fmt::arg("count", punch.count)),
                 marked);
      if (punch.seconds_off) {
        sheet.number(row, 7, std::round(static_cast<double>(*punch.seconds_off) / 60 * 100) / 100,
                               formats.minutes);
      }
      ++row;
    }
  });
  sheet.keep(worksheet_autofilter(sheet.get(), head_row, 0, row - 1, 7));
  filter_to_punches_that_matter(sheet, 6);
  if (left_out > 0) {
    sheet.text(row, 0, tr_format("{count} more punches than a sheet has rows: kq035 explain lists them",
                                        fmt::arg("count", left_out)));
  }
  set_up_printing(sheet, month, N_("&Lpunches {first} to {last}&RPage &P of &N"), PageOrientation::portrait);
}

}  // namespace

void write_month_xlsx(const MonthSheet& month, const std::string& path) {
  Workbook workbook(path);
  const Formats formats = make_formats(workbook.get());
  write_grid(workbook, month, formats);
  write_summary(workbook, month, formats);
  write_rules(workbook, month, formats);
  write_punches(workbook, month, formats);
  workbook.finish();
}

}  // namespace kq::report
