// The schema checks: the eight tables and the columns the module reads, the punch time's type,
// text columns whose character set or collation differs from the connection's, and the indexes
// whose absence makes a month scan a table.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "data/text_encoding.h"
#include "host/kq035/check_findings.h"
#include "host/kq035/database_checks.h"

namespace kq::tool {
namespace {

using report::Rows;

// Column names compare as the server compares them: ASCII letters without case.
bool same_column(std::string_view a, std::string_view b) {
  // The sizes are compared first, so that equal() cannot read past the end of b. The casts are
  // needed because the bytes of a Chinese name are negative where char is signed, and tolower is
  // undefined for such values. "id" and "ID" are the same column here.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The character set and collation are empty for columns that hold no text, such as numbers and
// dates, where the server gives NULL.
struct ColumnInfo {
  std::string table, column, type, charset, collation;
};

// Reads the columns of the whole database in one statement; the checks after it search this list
// and do not ask the server again for each column.
std::vector<ColumnInfo> database_columns(const CheckReads& reads) {
  std::vector<ColumnInfo> columns;
  const auto rows = reads.rows(
      "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE()");
  if (!rows) return columns;
  for (const report::Row& row : rows->rows) {
    // Names are turned into UTF-8 because they are compared with the UTF-8 literals of the
    // module's tables; the other three fields are plain ASCII words.
    columns.push_back({to_utf8(row[0].value_or("")), to_utf8(row[1].value_or("")), row[2].value_or(""),
                       row[3].value_or(""), row[4].value_or("")});
  }
  return columns;
}

// The table name must match exactly, the column name without regard to ASCII case. The pointer
// leads into the vector given, so it holds only while that vector lives unchanged; null means
// there is no such column.
const ColumnInfo* find_column(const std::vector<ColumnInfo>& columns, std::string_view table, std::string_view column) {
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const ColumnInfo& info) {
    return info.table == table && same_column(info.column, column);
  });
  return found == columns.end() ? nullptr : &*found;
}

// Besides its findings this fills PresentColumns, on which the later checks depend to know what
// they may read.
void missing_tables_and_columns(const std::vector<ColumnInfo>& columns, PresentColumns& present,
                                std::vector<Finding>& findings) {
  for (const TableColumns& table : module_tables()) {
    const bool table_exists = std::any_of(columns.begin(), columns.end(),
                                          [&table](const ColumnInfo& info) { return info.table == table.table; });
    // A missing table gives one finding; the continue keeps each of its columns from being
    // reported as missing too.
    if (!table_exists) {
      findings.push_back({Severity::error, phrase("the table is missing"), table.table, "", "",
                          phrase("every employee whose run reads it answers \"\""),
                          phrase("create it: share/kq035/schema.sql holds the tables as the module reads them")});
      continue;
    }
    for (const char* column : table.columns) {
      if (find_column(columns, table.table, column) != nullptr) {
        // The module's spelling is recorded, not the database's. PresentColumns::has compares
        // exactly, so a column stored as "ID" is still found when a check asks for "id".
        present.columns.emplace_back(table.table, column);
      } else {
        findings.push_back({Severity::error, phrase("the column is missing"), table.table, column, "",
                            phrase("every employee whose run reads the table answers \"\""),
                            phrase("add or rename the column: share/kq035/schema.sql shows its name and form")});
      }
    }
  }
}

void punch_time_type(const std::vector<ColumnInfo>& columns, std::vector<Finding>& findings) {
  const ColumnInfo* info = find_column(columns, "kqgl_sxb", "打卡时间");
  // A missing column has been reported already and has no type to judge.
  if (info == nullptr) return;
  // The types whose text can begin with a full date and time, in the lower case of DATA_TYPE. A
  // type outside the list, such as date or int, is an error, because the module compares the punch
  // time as text.
  static const char* const readable[] = {"datetime", "timestamp", "char", "varchar", "text", "tinytext", "mediumtext"};
  if (std::find(std::begin(readable), std::end(readable), info->type) != std::end(readable)) return;
  findings.push_back({Severity::error, phrase("the punch time is {type}, not DATETIME", named("type", info->type)),
                      "kqgl_sxb", "打卡时间", "",
                      // xgettext:no-c-format
                      phrase("the day's like 'YYYY-MM-DD%' and the period's between read its text: punches are missed "
                             "or misdated, and every employee's missed and late counts are wrong"),
                      phrase("make the column DATETIME (or text shaped YYYY-MM-DD HH:MM:SS)")});
}

void character_sets(const CheckReads& reads, const std::vector<ColumnInfo>& columns, std::vector<Finding>& findings) {
  // Asks the connection itself what it uses, so the columns are measured against the session that
  // reads them and not against a fixed name.
  const auto rows = reads.rows("SELECT @@character_set_connection, @@collation_connection");
  if (!rows || rows->rows.empty()) return;
  const std::string charset = rows->rows[0][0].value_or(""), collation = rows->rows[0][1].value_or("");
  for (const TableColumns& table : module_tables()) {
    std::vector<std::string> differing;
    for (const char* column : table.columns) {
      const ColumnInfo* info = find_column(columns, table.table, column);
      // Skips columns that are missing and those without a character set: a number or a date has
      // none to differ.
      if (info == nullptr || info->charset.empty()) continue;
      // Either difference is enough: with a connection of gbk and gbk_chinese_ci, a column of gbk
      // and gbk_bin is listed, since the collation alone decides which texts are equal.
      if (info->charset != charset || info->collation != collation) {
        differing.push_back(fmt::format("{} {} {}", column, info->charset, info->collation));
      }
    }
    // The differing columns of a table share one finding, because the remedy converts the table as
    // a whole.
    if (differing.empty()) continue;
    const std::string columns_text = fmt::format("{}", fmt::join(differing, ", "));
    findings.push_back({Severity::warning,
                        phrase("text columns differ from the connection's {charset} {collation}: {columns}",
                               named("charset", charset), named("collation", collation), named("columns", columns_text)),
                        table.table, "", "",
                        phrase("the server converts every value and compares ids and categories under the column's "
                               "collation: a text that GBK cannot hold never matches, and ids may match as the module "
                               "does not expect"),
                        phrase("convert the table to {charset} ({collation})", named("charset", charset),
                               named("collation", collation))});
  }
}

// One lookup of the module and the columns that can serve it. The first of the leading columns is
// also the one named in the finding's place and in its remedy, so the preferred column goes first.
struct NeededIndex {
  const char* table;
  std::vector<const char*> leading;  // any of these columns first in an index will do
  const char* statement;             // what a month sends on it (a message of the catalog)
};

// "no index begins with 员工编号", "… with 分类项 or 类别编号".
Phrase leading_columns_phrase(const std::vector<const char*>& leading) {
  if (leading.size() == 1) return phrase("no index begins with {column}", named("column", leading.front()));
  return phrase("no index begins with {first} or {second}", named("first", leading[0]), named("second", leading[1]));
}

void missing_indexes(const CheckReads& reads, const PresentColumns& present, std::vector<Finding>& findings) {
  static const std::vector<NeededIndex> needed{
      {"kqgl_sxb", {"员工编号"}, N_("each day's and each category's punch statement")},
      {"kqgl_pdyy", {"员工编号"}, N_("each day's assignment lookup")},
      {"kqgl_mqry", {"免签人员编号"}, N_("each employee's exemption check")},
      {"kqgl_bx", {"id"}, N_("each day's shift lookups")},
      {"personmanage_sort", {"分类项", "类别编号"}, N_("each punch's category remark")},
  };
  // Only the first column of each index is read, because a lookup by a column needs an index that
  // begins with it: (员工编号, 打卡时间) serves a lookup by employee, (打卡时间, 员工编号) does not.
  const auto statistics = reads.rows(
      "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
      "SEQ_IN_INDEX = 1");
  const auto sizes =
      reads.rows("SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
  // If either statement was refused nothing is reported, as an index must not be called missing
  // when the list of indexes could not be read.
  if (!statistics || !sizes) return;
  for (const NeededIndex& index : needed) {
    // A table that is not there already has its error, and an index on it could not be created.
    if (!present.has(index.table)) continue;
    // One index that begins with one of the accepted columns is enough: for personmanage_sort
    // either 分类项 or 类别编号 will do.
    const bool indexed = std::any_of(statistics->rows.begin(), statistics->rows.end(), [&index](const report::Row& row) {
      return to_utf8(row[0].value_or("")) == index.table &&
             std::any_of(index.leading.begin(), index.leading.end(),
                         [&row](const char* column) { return same_column(to_utf8(row[1].value_or("")), column); });
    });
    if (indexed) continue;
    // The question mark stays when the table has no row in the list or its size is NULL. The size
    // may be the server's estimate, so the message says "about".
    std::string rows = "?";
    for (const report::Row& row : sizes->rows) {
      if (to_utf8(row[0].value_or("")) == index.table) rows = row[1].value_or("?");
    }
    findings.push_back({Severity::warning, leading_columns_phrase(index.leading), index.table, index.leading.front(), "",
                        phrase("no answer changes, but {statement} scans the table's {rows} rows (about): a month is slow",
                               named("statement", Phrase{index.statement, report::tr(index.statement)}), named("rows", rows)),
                        verbatim(fmt::format("CREATE INDEX ON {} (`{}`)", index.table, index.leading.front()))});
  }
}

}  // namespace

// The order matters: missing_tables_and_columns fills the present columns, and missing_indexes
// reads them. Called earlier, missing_indexes would take each table for absent and report nothing.
// The column list is read once and shared by the first three checks.
std::vector<Finding> schema_findings(const CheckReads& reads, PresentColumns& present) {
  std::vector<Finding> findings;
  const std::vector<ColumnInfo> columns = database_columns(reads);
  missing_tables_and_columns(columns, present, findings);
  punch_time_type(columns, findings);
  character_sets(reads, columns, findings);
  missing_indexes(reads, present, findings);
  return findings;
}

// Absent tables are passed over, so a database that has none of them also counts as holding no
// data.
bool holds_no_data(const CheckReads& reads, const PresentColumns& present) {
  for (const TableColumns& table : module_tables()) {
    if (!present.has(table.table)) continue;
    // LIMIT 1 lets the server stop at the first row, where a count could read the whole table.
    const auto rows = reads.rows(fmt::format("SELECT 1 FROM {} LIMIT 1", table.table));
    // A refused read answers false as well: the database is called empty only when each table
    // asked has shown that it holds no row.
    if (!rows || !rows->rows.empty()) return false;
  }
  return true;
}

}  // namespace kq::tool
