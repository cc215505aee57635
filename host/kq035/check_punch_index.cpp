/*
 * Decides whether to advise one index that holds the four columns a month's punch reads use. Three
 * tests run in turn: the columns exist, the table is large enough, and no present index already
 * serves; the first that fails ends with no finding. PresentColumns must have been filled by the
 * schema checks before this is called, or the first test fails.
 */
#include "host/kq035/check_punch_index.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/text_encoding.h"

namespace kq::tool {
namespace {

constexpr const char* punches = "kqgl_sxb";
constexpr const char* employee = "员工编号";
// These may stand in any order after the employee. The CREATE INDEX text names them by position 0
// to 2, so an entry added here must be added there too.
const std::vector<std::string> covered{"打卡时间", "班型编号", "班型类别"};

// Each index of the punch table: its columns in order (UTF-8).
std::map<std::string, std::vector<std::string>> punch_indexes(const CheckReads& reads) {
  std::map<std::string, std::vector<std::string>> indexes;
  const auto rows = reads.rows(fmt::format(
      "SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
      "TABLE_NAME = '{}' ORDER BY INDEX_NAME, SEQ_IN_INDEX",
      punches));
  if (!rows) return indexes;
  // SEQ_IN_INDEX in the ordering makes each push_back append the next column of its index, so
  // front() is the leading one, which covers() relies on.
  for (const report::Row& row : rows->rows) indexes[row[0].value_or("")].push_back(to_utf8(row[1].value_or("")));
  return indexes;
}

// The employee must lead, the rest may follow in any order and further columns do no harm: (员工编号,
// 班型类别, 打卡时间, 班型编号) passes, (打卡时间, 员工编号, 班型编号, 班型类别) does not. The empty test comes first because
// front() needs an element.
bool covers(const std::vector<std::string>& columns) {
  return !columns.empty() && columns.front() == employee &&
         std::all_of(covered.begin(), covered.end(), [&columns](const std::string& column) {
           return std::find(columns.begin(), columns.end(), column) != columns.end();
         });
}

}  // namespace

std::optional<Finding> covering_index_advice(const CheckReads& reads, const PresentColumns& present) {
  if (!present.has(punches, employee) ||
      !std::all_of(covered.begin(), covered.end(), [&present](const std::string& column) { return present.has(punches, column); })) {
    return std::nullopt;
  }
  const auto size = reads.rows(fmt::format(
      "SELECT TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '{}'", punches));
  // TABLE_ROWS may be an estimate, hence "about" in the text. A refused statement, a missing row
  // or a NULL counts as 0, which is below the limit and ends without advice.
  const long rows = size && size->rows.size() == 1 ? std::stol(size->rows[0][0].value_or("0")) : 0;
  if (rows < covering_index_rows) return std::nullopt;
  const auto indexes = punch_indexes(reads);
  if (std::any_of(indexes.begin(), indexes.end(), [](const auto& index) { return covers(index.second); })) return std::nullopt;
  // A note leaves the exit status of the check at 0, which fits advice that concerns speed alone.
  return Finding{Severity::note,
                 phrase("no index of the punches holds the employee, the time, the shift and the category"),
                 punches,
                 employee,
                 "",
                 // xgettext:no-c-format
                 phrase("no answer changes, but a month reads each of its punches from the row after the index has "
                        "found it (the table holds about {rows} punches): with all four columns in one index the "
                        "server reads the index alone, 40 to 50 % less server time for a month",
                        named("rows", rows)),
                 verbatim(fmt::format("CREATE INDEX employee_time_shift_category ON {} (`{}`, `{}`, `{}`, `{}`)", punches,
                                      employee, covered[0], covered[1], covered[2]))};
}

}  // namespace kq::tool
