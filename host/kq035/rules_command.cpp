// rules show and rules try: the score rules as the server evaluates them, and what other rules
// would make of the period, scored by the module's phases inside one read-only snapshot.
#include <fmt/format.h>
#include <mysql.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "data/number.h"
#include "data/text.h"
#include "data/text_encoding.h"
#include "host/kq035/commands.h"
#include "host/kq035/rule_evaluation.h"
#include "host/kq035/rules_file.h"
#include "host/kq035/tool_error.h"
#include "host/report_employees.h"
#include "report/answer_kind.h"
#include "report/replacing_file.h"
#include "report/rules_reader.h"
#include "report/sheet_text.h"
#include "report/snapshot_engine.h"
#include "report/snapshot_statements.h"
#include "report/text_width.h"
#include "report/translation.h"
#include "report/visible_text.h"
#include "report/xlsx_workbook.h"
#include "scoring/rule_expression.h"

namespace kq::tool {
namespace {

// A kind of event that has its own rules. The name is converted to GBK to look the rules up, and
// it also serves as the alias of the amount when that is evaluated.
struct Kind {
  const char* name;   // UTF-8
  const char* count;  // what N counts (a message of the catalog)
};
constexpr Kind kinds[] = {{"迟到", N_("N is the number of late arrivals")},
                          {"早退", N_("N is the number of early departures")},
                          {"未打卡", N_("N is the number of missed punches")}};

// The last count in the table of rules show; with 0 included, that makes 11 columns of counts.
constexpr int32_t shown_counts = 10;

// Lines of left-aligned cells, columns two blanks apart.
std::string aligned(const std::vector<std::vector<std::string>>& rows, std::size_t right_from = 99) {
  // Widths are measured in terminal columns, not bytes, so that Chinese and Latin cells line up.
  // Rows may differ in length. Cells from index right_from on are padded on the left instead, and
  // the default of 99 lies beyond the columns of the tables built here.
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], report::display_width(row[i]));
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string fill(widths[i] - report::display_width(row[i]), ' ');
      line += (i == 0 ? "" : "  ") + (i >= right_from ? fill + row[i] : row[i] + fill);
    }
    // Drops the padding after the last cell. For a line of blanks only, find_last_not_of gives
    // npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

std::vector<RuleRow> table_rules(report::SnapshotConnection& connection, const Kind& kind) {
  // No value means that the server refused the query, while an empty list means a kind without
  // rules, which is no error. The error text is read from the connection before another statement
  // can replace it.
  std::optional<std::vector<RuleRow>> rules = report::read_rules(connection, to_gbk(kind.name));
  if (!rules) {
    throw ToolError(report::tr_format("the server refused the rules of {kind}: {error} (kq035 check lists every problem "
                                      "of the database)",
                                      fmt::arg("kind", kind.name), fmt::arg("error", to_utf8(mysql_error(connection.get())))));
  }
  return std::move(*rules);
}

// Which rule applies to a count and the points it gives, "" where the run would answer "", "-"
// where no rule applies.
std::pair<std::string, std::string> block_at(MYSQL* connection, const Kind& kind, const std::vector<RuleRow>& rules,
                                             int32_t count) {
  // The first rule whose condition holds decides, and later rules are not evaluated. A condition
  // that is refused also ends the search, with an empty answer: it does not count as false.
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const Outcome holds = evaluate(connection, put_count_in(rules[k].condition, count), to_gbk("是否成立"));
    if (refusal(holds)) return {std::to_string(k + 1), "\"\""};
    // Only the integer 1 counts as true, so a condition that evaluates to 2 does not hold, nor
    // does NULL, which is read as 0.
    if (holds.integer() != 1) continue;
    const Outcome amount = evaluate(connection, put_count_in(rules[k].amount, count), to_gbk(kind.name));
    if (refusal(amount)) return {std::to_string(k + 1), "\"\""};
    // The one sign that adds is 加; any other text subtracts. An amount of 5 is thus shown as +5 or
    // -5, and 0 has no sign.
    const int32_t points = text_equal(rules[k].sign, to_gbk("加")) ? amount.integer() : -amount.integer();
    return {std::to_string(k + 1), points > 0 ? "+" + std::to_string(points) : std::to_string(points)};
  }
  return {"-", "-"};
}

std::string kind_text(MYSQL* connection, const Kind& kind, const std::vector<RuleRow>& rules) {
  std::string text = fmt::format("{}: {}\n", kind.name, report::tr(kind.count));
  if (rules.empty()) return text + report::tr("  no rules: the score does not change\n") + "\n";
  std::vector<std::vector<std::string>> listed{
      {std::string("  ") + report::tr("rule"), report::tr("condition"), report::tr("sign"), report::tr("amount")}};
  for (std::size_t k = 0; k < rules.size(); ++k) {
    listed.push_back({"  " + std::to_string(k + 1), report::visible_gbk(rules[k].condition),
                      report::visible_gbk(rules[k].sign), report::visible_gbk(rules[k].amount)});
  }
  // The second table lies on its side: three rows (count, rule, points) that grow by one column
  // per count. Each column asks the server anew, up to two statements for the rule that applies
  // and one for each rule before it.
  std::vector<std::vector<std::string>> table{
      {"  N"}, {std::string("  ") + report::tr("rule")}, {std::string("  ") + report::tr("points")}};
  for (int32_t count = 0; count <= shown_counts; ++count) {
    const auto [rule, points] = block_at(connection, kind, rules, count);
    table[0].push_back(std::to_string(count));
    table[1].push_back(rule);
    table[2].push_back(points);
  }
  // In the second table only the labels in column 0 are aligned left; the numbers after them are
  // aligned right.
  return text + aligned(listed) + "\n" + aligned(table, 1) + "\n";
}

void start_snapshot(report::SnapshotConnection& connection) {
  // Whoever calls this has to end the transaction as well; rules_show_command does so with
  // ROLLBACK.
  for (const std::string& statement : report::snapshot_start()) connection.run(statement);
}

// One employee's answers with the table's rules and with the tried ones (GBK).
struct Comparison {
  // A non-empty failure marks an employee whom at least one of the two passes could not score; the
  // answer of that pass stays empty.
  std::string employee, current, tried, failure;
};

std::string difference(const Comparison& row) {
  using report::AnswerKind;
  const auto is_score = [](const std::string& answer) {
    return report::classify_answer(report::visible_gbk(answer)) == AnswerKind::score;
  };
  // Only two scores can be subtracted: 90 now and 85 with the tried rules give -5. In every other
  // case the difference is empty, which the callers take as "no number", not as 0.
  if (!row.failure.empty() || !is_score(row.current) || !is_score(row.tried)) return "";
  return number_to_text(text_to_number(row.tried) - text_to_number(row.current));
}

struct Summary {
  long rise = 0, fall = 0, stay = 0, become_empty = 0, other = 0, failed = 0;
};

Summary summary_of(const std::vector<Comparison>& rows) {
  Summary summary;
  for (const Comparison& row : rows) {
    const std::string change = difference(row);
    // The order of the tests matters, since each row goes into exactly one counter. Failures come
    // first: an employee who failed in both passes has two empty answers, which would otherwise
    // count as unchanged.
    if (!row.failure.empty()) {
      ++summary.failed;
    } else if (row.tried == row.current) {
      ++summary.stay;
    } else if (row.tried.empty()) {
      ++summary.become_empty;
    } else if (!change.empty() && text_to_number(change) > 0) {
      ++summary.rise;
    } else if (!change.empty() && text_to_number(change) < 0) {
      ++summary.fall;
    } else {
      // What is left has changed without a difference to sort by, such as an empty answer that
      // becomes a score.
      ++summary.other;
    }
  }
  return summary;
}

std::string summary_line(const Summary& summary) {
  std::string line = report::tr_format("{rise} rise, {fall} fall, {stay} stay, {empty} become \"\"",
                                       fmt::arg("rise", summary.rise), fmt::arg("fall", summary.fall),
                                       fmt::arg("stay", summary.stay), fmt::arg("empty", summary.become_empty));
  // The four usual counts are shown even when they are 0, these last two only when there is
  // something to tell.
  if (summary.other != 0) line += report::tr_format(", {other} change otherwise", fmt::arg("other", summary.other));
  if (summary.failed != 0) line += report::tr_format(", {failed} could not be scored", fmt::arg("failed", summary.failed));
  return line;
}

std::vector<std::string> shown_row(const Comparison& row) {
  // The order of the cells has to match head(); as_json and write_workbook also pick them by
  // index, with the difference at 3.
  return {report::visible_gbk(row.employee), report::visible_gbk(row.current), report::visible_gbk(row.tried),
          difference(row)};
}

// The head of the table, the CSV and the workbook, in the reader's language (JSON has its own keys).
std::vector<std::string> head() {
  return {report::tr("employee"), report::tr("current"), report::tr("new"), report::tr("difference")};
}

std::string as_table(const std::vector<Comparison>& rows) {
  std::vector<std::vector<std::string>> table{head()};
  for (const Comparison& row : rows) table.push_back(shown_row(row));
  return aligned(table, 3) + summary_line(summary_of(rows)) + "\n";
}

std::string as_csv(const std::vector<Comparison>& rows) {
  const auto line = [](const std::vector<std::string>& cells) {
    std::string text;
    // The text in each cell goes through csv_cell, the numbers included. The summary is left out,
    // so that each line after the head is one employee.
    for (std::size_t i = 0; i < cells.size(); ++i) text += (i == 0 ? "" : ",") + report::csv_cell(cells[i]);
    return text + "\n";
  };
  std::string text = line(head());
  for (const Comparison& row : rows) text += line(shown_row(row));
  return text;
}

std::string as_json(const std::vector<Comparison>& rows) {
  nlohmann::json employees = nlohmann::json::array();
  for (const Comparison& row : rows) {
    const std::vector<std::string> cells = shown_row(row);
    nlohmann::json entry{{"employee", cells[0]}, {"current", cells[1]}, {"new", cells[2]}};
    // Parsing the text makes the difference a JSON number, and null stands for none. The two
    // answers stay strings, because an answer need not be a number.
    entry["difference"] = cells[3].empty() ? nlohmann::json(nullptr) : nlohmann::json::parse(cells[3]);
    if (!row.failure.empty()) entry["failure"] = row.failure;
    employees.push_back(entry);
  }
  const Summary summary = summary_of(rows);
  const nlohmann::json report{{"employees", employees},
                              {"summary",
                               {{"rise", summary.rise},
                                {"fall", summary.fall},
                                {"stay", summary.stay},
                                {"become_empty", summary.become_empty},
                                {"other", summary.other},
                                {"failed", summary.failed}}}};
  // The replace handler puts a replacement character where a string is not valid UTF-8; by default
  // dump would throw there and the whole report would be lost. The false before it leaves Chinese
  // text unescaped.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// The comparison as a workbook of one sheet: the rows, then the summary below them.
void write_workbook(const std::vector<Comparison>& rows, const std::string& path) {
  report::Workbook workbook(path);
  report::Sheet sheet = workbook.add_sheet(report::tr("rules"));
  const std::vector<std::string> heads = head();
  for (lxw_col_t column = 0; column < heads.size(); ++column) sheet.text(0, column, heads[column]);
  lxw_row_t at = 1;
  for (const Comparison& row : rows) {
    const std::vector<std::string> cells = shown_row(row);
    for (lxw_col_t column = 0; column < 3; ++column) {
      // Numeric cells are stored as numbers, so that the spreadsheet can sort and add them; an
      // empty or other answer stays text. The difference is handled after the loop, as it is
      // either a number or absent.
      if (report::is_plain_number(cells[column])) {
        sheet.number(at, column, text_to_number(cells[column]));
      } else {
        sheet.text(at, column, cells[column]);
      }
    }
    if (!cells[3].empty()) sheet.number(at, 3, text_to_number(cells[3]));
    ++at;
  }
  // at already points past the last employee, so one more leaves a blank row: with two employees
  // in rows 1 and 2, the summary goes into row 4, counted from 0.
  sheet.text(at + 1, 0, summary_line(summary_of(rows)));
  // Keeps the head row and the employee column in view while the rest scrolls.
  worksheet_freeze_panes(sheet.get(), 1, 1);
  workbook.finish();
}

void write_text(const std::string& text, const std::string& path) {
  // Without a path the text is printed. With one, commit comes only after the whole text has been
  // written.
  if (path.empty()) return print(text);
  report::ReplacingFile file(path);
  file.write(text);
  file.commit();
}

std::vector<std::string> employees_in_snapshot(const Connection& connection, const Period& period) {
  // period.end is the last day at 00:00:00, so the upper bound is one day later: for January 2007
  // the bounds are 2007-01-01 and 2007-02-01.
  std::vector<std::string> employees = connection.first_column(report_employees_statement(
      connection.quote(datetime_to_text(period.start)), connection.quote(datetime_to_text(period.end + 1))));
  // Sorts by the UTF-8 form, with the GBK bytes to break ties. Equal names therefore end up side
  // by side, which std::unique needs to drop every duplicate.
  std::sort(employees.begin(), employees.end(),
            [](const std::string& a, const std::string& b) { return std::pair(to_utf8(a), a) < std::pair(to_utf8(b), b); });
  employees.erase(std::unique(employees.begin(), employees.end()), employees.end());
  return employees;
}

void score_into(report::SnapshotEngine& engine, const std::vector<std::string>& employees,
                std::vector<Comparison>& rows, std::string Comparison::*answer) {
  // answer chooses the column to fill, so the same code serves both passes. index is the place in
  // employees, which is why rows must have the same length and order. A failure in the second pass
  // replaces the text of one in the first.
  engine.score(employees, [&rows, answer](std::size_t index, report::EmployeeScore&& score) {
    if (score.ok) {
      rows[index].*answer = score.answer;
    } else {
      rows[index].failure = score.failure;
    }
  });
}

}  // namespace

int rules_show_command(const CommonOptions& options) {
  const Connection connection(resolve_target(options.connection));
  report::SnapshotConnection snapshot(connection.get());
  start_snapshot(snapshot);
  std::string text;
  // All kinds are read within one snapshot, so their tables agree with each other. The text is
  // gathered first and printed after the ROLLBACK, so a refused query ends the command without
  // half a listing.
  for (const Kind& kind : kinds) text += kind_text(connection.get(), kind, table_rules(snapshot, kind));
  snapshot.run("ROLLBACK");
  print(text + report::tr("rule: the rule that applies to N (- none); points: what it adds to the score, or \"\" where "
                          "the answer is \"\" (the server refuses the rule)\n"));
  return 0;
}

int rules_try_command(const CommonOptions& options, const RulesTryOptions& tried, const Period& period) {
  // Checked before anything else, so that a missing --output is reported at once and not after the
  // whole period has been scored. The rules file is likewise read before the connection is opened.
  if (tried.format == "xlsx" && tried.output.empty()) throw ToolError(report::tr("--format xlsx needs --output FILE.xlsx"));
  const auto rules = read_rules_file(tried.file);
  std::optional<std::string> full_score;
  if (tried.full_score) full_score = to_gbk(*tried.full_score);
  const Connection connection(resolve_target(options.connection));
  report::SnapshotEngine engine(connection.get(), to_gbk(options.operator_id), period.start, period.end);
  const std::vector<std::string> employees = employees_in_snapshot(connection, period);
  // One row per employee, in the order of the list, before the first pass writes into it by index.
  std::vector<Comparison> rows(employees.size());
  for (std::size_t i = 0; i < employees.size(); ++i) rows[i].employee = employees[i];
  score_into(engine, employees, rows, &Comparison::current);
  // The rules are swapped between the passes: the first must run before this line, as it scores
  // with the table's own rules. Both use the same engine and the same employees, so the rules and
  // the full score are what differs between the columns.
  engine.use_rules(rules, full_score);
  score_into(engine, employees, rows, &Comparison::tried);
  const Summary summary = summary_of(rows);
  if (tried.format == "xlsx") {
    write_workbook(rows, tried.output);
  } else {
    // Any format other than xlsx, csv and json gives the table.
    const std::string text = tried.format == "csv" ? as_csv(rows) : tried.format == "json" ? as_json(rows) : as_table(rows);
    write_text(text, tried.output);
  }
  // The table already ends with this line. For the other formats it goes through warn, apart from
  // the report, so that CSV and JSON stay readable by a script.
  if (tried.format != "table") warn(summary_line(summary));
  if (summary.failed != 0) {
    warn(report::tr_format("{failed} of {employees} employees could not be scored", fmt::arg("failed", summary.failed),
                           fmt::arg("employees", rows.size())));
  }
  // The report has been written by now even when employees failed; the exit status 1 tells a
  // script that it is incomplete.
  return summary.failed == 0 ? 0 : 1;
}

}  // namespace kq::tool
