#include "report/sheet_text.h"

#include <algorithm>
#include <cctype>

#include "report/sheet_columns.h"
#include "report/text_width.h"
#include "report/translation.h"

namespace kq::report {
namespace {

using Row = std::vector<std::string>;

// The employee, the answer and its kind.
constexpr std::size_t always_shown = 3;

Row head_row(bool short_headers, bool with_failure) {
  Row head{tr("employee"), tr("answer"), tr("status")};
  for (const CountColumn& column : count_columns()) head.emplace_back(tr(short_headers ? column.short_header : column.header));
  if (with_failure) head.emplace_back(tr("failure"));
  return head;
}

// An employee without an answer has an empty answer and no counts; what went wrong is in the last
// column, so that the answer column holds only answers. The table names the kind in the reader's
// words; CSV keeps the words that scripts compare with, as JSON does.
Row employee_row(const EmployeeSheet& sheet, bool with_failure, bool reader_kind) {
  const bool failed = sheet.kind == AnswerKind::failed;
  Row row{sheet.employee, sheet.answer, reader_kind ? tr(kind_word(sheet.kind)) : kind_word(sheet.kind)};
  for (const CountColumn& column : count_columns()) {
    row.push_back(failed ? "" : std::to_string(column.value(sheet)));
  }
  if (with_failure) row.push_back(failed ? sheet.failure : "");
  return row;
}

void write_csv_row(const std::vector<std::string>& row, const TextSink& out) {
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i != 0) line += ',';
    line += csv_cell(row[i]);
  }
  out(line + "\n");
}

// Texts left-aligned, the counts (from the fourth column on) right-aligned.
std::string padded(const std::string& text, std::size_t width, std::size_t column) {
  const std::string fill(width - std::min(width, display_width(text)), ' ');
  return column < 3 ? text + fill : fill + text;
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool is_plain_number(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return false;
  return std::all_of(whole.begin(), whole.end(), is_digit) && std::all_of(fraction.begin(), fraction.end(), is_digit);
}

std::string csv_cell(std::string_view text) {
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
                       !is_plain_number(text);
  std::string cell(formula ? "'" : "");
  cell += text;
  const bool plain = cell.find_first_of(",\"\r\n") == std::string::npos &&
                     (cell.empty() || (cell.front() != ' ' && cell.back() != ' '));
  if (plain) return cell;
  std::string quoted = "\"";
  for (const char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::size_t table_columns() { return head_row(true, false).size(); }

std::size_t write_month_table(const MonthSheet& month, const TableOptions& options, const TextSink& out) {
  // The failure column only when an employee failed: a clean month's table stays as narrow as it can.
  const bool any_failed = month.count(AnswerKind::failed) != 0;
  const Row head = head_row(true, any_failed);
  std::vector<std::size_t> widths(head.size(), 0);
  const auto widen = [&widths](const Row& row) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], display_width(row[i]));
  };
  widen(head);
  month.for_each([&widen, any_failed](const EmployeeSheet& sheet) { widen(employee_row(sheet, any_failed, true)); },
                 SheetParts::counts);
  std::size_t shown = always_shown, line_width = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    line_width += (i == 0 ? 0 : 2) + widths[i];
    if (i >= always_shown && options.width != 0 && line_width > options.width) break;
    shown = std::max(shown, i + 1);
  }
  const auto write = [&widths, &out, shown](const Row& row) {
    std::string line;
    for (std::size_t i = 0; i < shown; ++i) line += (i == 0 ? "" : "  ") + padded(row[i], widths[i], i);
    line.erase(line.find_last_not_of(' ') + 1);
    out(line + "\n");
  };
  write(head);
  month.for_each([&write, any_failed](const EmployeeSheet& sheet) { write(employee_row(sheet, any_failed, true)); },
                 SheetParts::counts);
  return std::min(shown, table_columns());
}

MonthCsvWriter::MonthCsvWriter(const CsvOptions& options, TextSink out) : out_(std::move(out)) {
  if (options.byte_order_mark) out_("\xEF\xBB\xBF");
  write_csv_row(head_row(false, true), out_);
}

void MonthCsvWriter::add(const EmployeeSheet& sheet) { write_csv_row(employee_row(sheet, true, false), out_); }

void write_month_csv(const MonthSheet& month, const CsvOptions& options, const TextSink& out) {
  MonthCsvWriter writer(options, out);
  month.for_each([&writer](const EmployeeSheet& sheet) { writer.add(sheet); }, SheetParts::counts);
}

}  // namespace kq::report
