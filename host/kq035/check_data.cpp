// The data checks: rows that make the module's answers wrong, or leave them to the server's row
// order. Every comparison of ids, shifts and categories is made by the server under the column's
// collation, as the module's statements make it; shift contents and holidays are read with the
// module's own conversions.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "data/datetime.h"
#include "data/number.h"
#include "data/text.h"
#include "data/text_encoding.h"
#include "host/kq035/check_findings.h"
#include "report/employee_key.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

using report::Field;
using report::Rows;

// Findings of one kind beyond this many are summed up in one more.
constexpr long listed_at_most = 20;

bool has_all(const PresentColumns& present, std::string_view table, std::initializer_list<std::string_view> columns) {
  return std::all_of(columns.begin(), columns.end(),
                     [&](std::string_view column) { return present.has(table, column); });
}

std::string shown(const Field& field) { return CheckReads::shown(field); }
long number(const Field& field) { return field ? std::atol(field->c_str()) : 0; }

// The first row of a statement that counts something, when the count in column `count` is not
// 0; nothing when it is, or when the server refused the statement.
std::optional<report::Row> first_counted_row(const CheckReads& reads, std::string_view statement, std::size_t count) {
  std::optional<Rows> rows = reads.rows(statement);
  if (!rows || rows->rows.empty() || number(rows->rows[0][count]) == 0) return std::nullopt;
  return std::move(rows->rows[0]);
}

void assignments_of_unknown_shifts(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows(fmt::format(
      "SELECT p.`班型编号`, COUNT(*), MIN(p.`员工编号`) FROM kqgl_pdyy p WHERE NOT EXISTS (SELECT 1 FROM kqgl_bx b "
      "WHERE b.`id` = p.`班型编号`) GROUP BY p.`班型编号` LIMIT {}",
      listed_at_most));
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    const Phrase employees = first_and_others(shown(row[2]), number(row[1]));
    const bool empty = row[0].value_or("").empty();
    findings.push_back(
        {Severity::error,
         empty ? phrase("assignments name no shift")
               : phrase("assignments name shift {shift}, which kqgl_bx lacks", named("shift", shown(row[0]))),
         "kqgl_pdyy", "班型编号", "员工编号 " + shown(row[2]),
         empty ? phrase("{employees} answer 未排班 when the period begins with a day without punch records",
                        named("employees", employees))
               : phrase("{employees}: days without punch records take a shift of no weekdays and never count, so "
                        "their missed punches go unseen",
                        named("employees", employees)),
         phrase("add the shift to kqgl_bx or correct the assignments")});
  }
}

void punches_of_unknown_shifts(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows(fmt::format(
      "SELECT s.`班型编号`, COUNT(*), MIN(s.`员工编号`), COUNT(DISTINCT s.`员工编号`), MIN(LEFT(s.`打卡时间`, 10)) FROM "
      "kqgl_sxb s WHERE NOT EXISTS (SELECT 1 FROM kqgl_bx b WHERE b.`id` = s.`班型编号`) GROUP BY s.`班型编号` LIMIT {}",
      listed_at_most));
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    const Phrase employees = first_and_others(shown(row[2]), number(row[3]));
    // A punch without a shift is how a day without a schedule is recorded: the answer 未排班 says so.
    if (row[0].value_or("").empty()) {
      findings.push_back({Severity::note, phrase("{punches} punches name no shift", named("punches", number(row[1]))),
                          "kqgl_sxb", "班型编号", "员工编号 " + shown(row[2]),
                          phrase("{employees} answer 未排班 for periods from {day} on", named("employees", employees),
                                 named("day", shown(row[4]))),
                          phrase("give the punches their shift, if the day had one")});
      continue;
    }
    findings.push_back({Severity::error,
                        phrase("{punches} punches name shift \"{shift}\", which kqgl_bx lacks",
                               named("punches", number(row[1])), named("shift", shown(row[0]))),
                        "kqgl_sxb", "班型编号", "员工编号 " + shown(row[2]),
                        phrase("{employees}: those days never count and those punches are never late or early",
                               named("employees", employees)),
                        phrase("add the shift to kqgl_bx or correct the punches' shift")});
  }
}

void several_assigned_shifts(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto row = first_counted_row(
      reads,
      "SELECT MIN(`员工编号`), COUNT(*) FROM (SELECT `员工编号` FROM kqgl_pdyy GROUP BY `员工编号` HAVING "
      "COUNT(DISTINCT `班型编号`) > 1) t",
      1);
  if (!row) return;
  findings.push_back({Severity::warning, phrase("employees have several assignments that name different shifts"),
                      "kqgl_pdyy", "员工编号", "员工编号 " + shown((*row)[0]),
                      phrase("{employees}: on days without punch records the server's row order decides the shift",
                             named("employees", first_and_others(shown((*row)[0]), number((*row)[1])))),
                      phrase("keep one assignment per employee")});
}

void days_of_several_shifts(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto row = first_counted_row(
      reads,
      "SELECT MIN(e), COUNT(DISTINCT e), COUNT(*), MIN(d) FROM (SELECT `员工编号` AS e, LEFT(`打卡时间`, 10) AS d "
      "FROM kqgl_sxb GROUP BY `员工编号`, LEFT(`打卡时间`, 10) HAVING COUNT(DISTINCT `班型编号`) > 1) t",
      2);
  if (!row) return;
  findings.push_back({Severity::warning,
                      phrase("punches of one day name different shifts ({days} days, the first {first})",
                             named("days", number((*row)[2])), named("first", shown((*row)[3]))),
                      "kqgl_sxb", "班型编号", "员工编号 " + shown((*row)[0]),
                      phrase("{employees}: the server's row order decides which shift such a day has",
                             named("employees", first_and_others(shown((*row)[0]), number((*row)[1])))),
                      phrase("give the punches of a day one shift")});
}

// A shift content's entry, read as the module reads it: category, comma, a time of day that
// follows a date written 年月日.
std::optional<Phrase> entry_fault(const std::string& entry, const std::set<std::string>& categories) {
  const int32_t comma = find_text(entry, ",");
  const std::string shown_entry = report::visible_gbk(entry);
  if (comma < 0) return phrase("the entry \"{entry}\" has no comma", named("entry", shown_entry));
  const std::string category = entry.substr(0, static_cast<std::size_t>(comma - 1));
  const std::string time = entry.substr(static_cast<std::size_t>(comma));
  if (!parse_datetime(to_gbk("2007年1月1日") + time)) {
    return phrase("the time \"{time}\" of the entry \"{entry}\" does not convert",
                  named("time", report::visible_gbk(time)), named("entry", shown_entry));
  }
  if (categories.count(category) == 0) {
    return phrase("the category \"{category}\" of the entry \"{entry}\" is not a category of personmanage_sort",
                  named("category", report::visible_gbk(category)), named("entry", shown_entry));
  }
  return std::nullopt;
}

void shift_contents(const CheckReads& reads, const PresentColumns& present, std::vector<Finding>& findings) {
  std::set<std::string> categories;
  if (has_all(present, "personmanage_sort", {"分类项", "类别编号"})) {
    if (const auto rows = reads.rows("SELECT `类别编号` FROM personmanage_sort WHERE `分类项` = 'bxlb'")) {
      for (const report::Row& row : rows->rows) categories.insert(row[0].value_or(""));
    }
  }
  const auto rows = reads.rows("SELECT `id`, `工作日`, `班型内容` FROM kqgl_bx");
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    const std::string key = "id " + shown(row[0]);
    for (const std::string& entry : split_text(row[2].value_or(""), ":")) {
      if (const auto fault = entry_fault(entry, categories)) {
        findings.push_back({Severity::error, *fault, "kqgl_bx", "班型内容", key,
                            phrase("punches of the entry's category on this shift have no expected time: they are "
                                   "never late or early"),
                            phrase("write each entry as category,time such as 1,8时30分, with a category of "
                                   "personmanage_sort")});
      }
    }
    const std::string workdays = row[1].value_or("");
    if (std::none_of(workdays.begin(), workdays.end(), [](char c) { return c >= '1' && c <= '7'; })) {
      findings.push_back({Severity::warning,
                          phrase("the weekdays \"{weekdays}\" hold no digit 1 to 7", named("weekdays", shown(row[1]))),
                          "kqgl_bx", "工作日", key, phrase("no day of this shift ever counts: its missed punches go unseen"),
                          phrase("write the working weekdays as digits, 1 Sunday to 7 Saturday (23456 for Monday to "
                                 "Friday)")});
    }
  }
}

void holidays(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows("SELECT `假日开始时间`, `假日结束时间` FROM kqgl_xxrq");
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    const std::string key = shown(row[0]) + " to " + shown(row[1]);
    const auto start = parse_datetime(row[0].value_or("")), end = parse_datetime(row[1].value_or(""));
    if (!start || !end) {
      findings.push_back({Severity::error, phrase("the holiday's start or end does not convert to a date"), "kqgl_xxrq",
                          !start ? "假日开始时间" : "假日结束时间", key,
                          phrase("the module reads it as 1899-12-30: the holiday is lost, or every day from 1899 to "
                                 "its end is one"),
                          phrase("write both as YYYY-MM-DD")});
    } else if (*end < *start) {
      findings.push_back({Severity::warning, phrase("the holiday ends before it starts"), "kqgl_xxrq", "假日结束时间", key,
                          phrase("it adds no holiday: its days count as working days"),
                          phrase("swap the start and the end")});
    }
  }
}

bool punch_time_is_datetime(const CheckReads& reads) {
  const auto rows = reads.rows(
      "SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'kqgl_sxb' "
      "AND COLUMN_NAME = '打卡时间'");
  return rows && !rows->rows.empty() && (rows->rows[0][0] == "datetime" || rows->rows[0][0] == "timestamp");
}

void punch_times(const CheckReads& reads, std::vector<Finding>& findings) {
  if (punch_time_is_datetime(reads)) return;
  const std::string shape = "'^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$'";
  struct Fault {
    std::string condition;
    const char* what;    // messages of the catalog
    const char* effect;
  };
  const Fault faults[] = {
      {"`打卡时间` NOT REGEXP " + shape, N_("{punches} punch times are not shaped YYYY-MM-DD HH:MM:SS"),
       // xgettext:no-c-format
       N_("{employees}: the day's like 'YYYY-MM-DD%' and the period's between miss them: those days read as without "
          "punches")},
      {"`打卡时间` REGEXP " + shape + " AND CAST(`打卡时间` AS DATETIME) IS NULL",
       N_("{punches} punch times do not read as datetimes"),
       N_("{employees}: the module reads them as 1899-12-30: such a punch is late or early")},
  };
  for (const Fault& fault : faults) {
    const auto row = first_counted_row(
        reads, fmt::format("SELECT COUNT(*), COUNT(DISTINCT `员工编号`), MIN(`员工编号`) FROM kqgl_sxb WHERE {}", fault.condition),
        0);
    if (!row) continue;
    const auto example = reads.rows(
        fmt::format("SELECT `员工编号`, `打卡时间` FROM kqgl_sxb WHERE {} LIMIT 1", fault.condition));
    const std::string key = example && !example->rows.empty()
                                ? "员工编号 " + shown(example->rows[0][0]) + ", 打卡时间 " + shown(example->rows[0][1])
                                : "";
    findings.push_back({Severity::error, phrase(fault.what, named("punches", number((*row)[0]))), "kqgl_sxb", "打卡时间", key,
                        phrase(fault.effect, named("employees", first_and_others(shown((*row)[2]), number((*row)[1])))),
                        phrase("store punch times as DATETIME, or as text shaped 2007-01-05 08:01:00")});
  }
}

void punches_of_unknown_categories(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows(fmt::format(
      "SELECT s.`班型类别`, COUNT(*), MIN(s.`员工编号`), COUNT(DISTINCT s.`员工编号`) FROM kqgl_sxb s WHERE NOT EXISTS "
      "(SELECT 1 FROM personmanage_sort c WHERE c.`分类项` = 'bxlb' AND c.`类别编号` = s.`班型类别`) GROUP BY "
      "s.`班型类别` LIMIT {}",
      listed_at_most));
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    findings.push_back({Severity::warning,
                        phrase("{punches} punches have category \"{category}\", which personmanage_sort lacks",
                               named("punches", number(row[1])), named("category", shown(row[0]))),
                        "kqgl_sxb", "班型类别", "员工编号 " + shown(row[2]),
                        phrase("{employees}: those punches count for the day, but are never late or early",
                               named("employees", first_and_others(shown(row[2]), number(row[3])))),
                        phrase("add the category (分类项 bxlb) to personmanage_sort or correct the punches")});
  }
}

void ids_told_apart_by_case(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows(fmt::format(
      "SELECT GROUP_CONCAT(DISTINCT HEX(id) SEPARATOR ',') FROM (SELECT `员工编号` AS id FROM kqgl_sxb UNION ALL SELECT "
      "`员工编号` FROM kqgl_pdyy UNION ALL SELECT `免签人员编号` FROM kqgl_mqry) t GROUP BY id HAVING "
      "COUNT(DISTINCT HEX(id)) > 1 LIMIT {}",
      listed_at_most));
  if (!rows) return;
  for (const report::Row& row : rows->rows) {
    std::vector<std::string> spellings;
    for (const std::string& hex : split_text(row[0].value_or(""), ",")) {
      spellings.push_back("\"" + report::visible_gbk(report::employee_of_key(hex).value_or("")) + "\"");
    }
    const std::string ids = fmt::format("{}", fmt::join(spellings, ", "));
    findings.push_back({Severity::warning, phrase("the ids {ids} differ only by case or trailing blanks", named("ids", ids)),
                        "kqgl_sxb", "员工编号", "员工编号 " + spellings.front(),
                        phrase("the server takes them for one employee: each one's answer counts the other's punches, "
                               "assignments and exemption"),
                        phrase("write each employee's id one way in every table")});
  }
}

void exemptions_without_records(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto row = first_counted_row(
      reads,
      "SELECT MIN(m.`免签人员编号`), COUNT(*) FROM kqgl_mqry m WHERE NOT EXISTS (SELECT 1 FROM kqgl_sxb s WHERE "
      "s.`员工编号` = m.`免签人员编号`) AND NOT EXISTS (SELECT 1 FROM kqgl_pdyy p WHERE p.`员工编号` = m.`免签人员编号`)",
      1);
  if (!row) return;
  findings.push_back({Severity::note, phrase("exempt ids have no punch and no assignment"), "kqgl_mqry", "免签人员编号",
                      "免签人员编号 " + shown((*row)[0]),
                      phrase("{employees} answer 免签人员; no other answer changes: is the id right?",
                             named("employees", first_and_others(shown((*row)[0]), number((*row)[1])))),
                      phrase("correct the id, or remove the exemption of someone who left")});
}

bool plain_number(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  };
  return !whole.empty() && digits(whole) && digits(fraction);
}

void full_score(const CheckReads& reads, std::vector<Finding>& findings) {
  const auto rows = reads.rows("SELECT `全勤分数` FROM kqgl_qqfs");
  if (!rows) return;
  if (rows->rows.empty()) {
    findings.push_back({Severity::error, phrase("kqgl_qqfs has no row"), "kqgl_qqfs", "全勤分数", "",
                        phrase("every score counts from 0, and where no rule applies the answer is \"\""),
                        phrase("insert the full-attendance score, for example 100")});
    return;
  }
  const Field& first = rows->rows[0][0];
  if (rows->rows.size() > 1) {
    findings.push_back({Severity::warning, phrase("kqgl_qqfs has {rows} rows", named("rows", rows->rows.size())),
                        "kqgl_qqfs", "全勤分数", "",
                        phrase("the server's row order decides the full score (now {score})", named("score", shown(first))),
                        phrase("keep one row")});
  }
  if (!plain_number(first.value_or(""))) {
    findings.push_back({Severity::error, phrase("the full score \"{score}\" is not a number", named("score", shown(first))),
                        "kqgl_qqfs", "全勤分数", "",
                        phrase("every score counts from {number}, and where no rule applies the answer is \"{score}\"",
                               named("number", number_to_text(text_to_number(first.value_or("")))),
                               named("score", shown(first))),
                        phrase("write the score as a number, for example 100")});
  }
}

}  // namespace

std::vector<Finding> data_findings(const CheckReads& reads, const PresentColumns& present) {
  std::vector<Finding> findings;
  const bool assignments = has_all(present, "kqgl_pdyy", {"员工编号", "班型编号"});
  const bool punches = has_all(present, "kqgl_sxb", {"员工编号", "打卡时间", "班型编号", "班型类别"});
  const bool shifts = has_all(present, "kqgl_bx", {"id", "工作日", "班型内容"});
  const bool categories = has_all(present, "personmanage_sort", {"分类项", "类别编号"});
  const bool exempt = present.has("kqgl_mqry", "免签人员编号");
  if (assignments && shifts) assignments_of_unknown_shifts(reads, findings);
  if (punches && shifts) punches_of_unknown_shifts(reads, findings);
  if (assignments) several_assigned_shifts(reads, findings);
  if (punches) days_of_several_shifts(reads, findings);
  if (shifts) shift_contents(reads, present, findings);
  if (has_all(present, "kqgl_xxrq", {"假日开始时间", "假日结束时间"})) holidays(reads, findings);
  if (punches) punch_times(reads, findings);
  if (punches && categories) punches_of_unknown_categories(reads, findings);
  if (punches && assignments && exempt) ids_told_apart_by_case(reads, findings);
  if (punches && assignments && exempt) exemptions_without_records(reads, findings);
  if (present.has("kqgl_qqfs", "全勤分数")) full_score(reads, findings);
  return findings;
}

}  // namespace kq::tool
