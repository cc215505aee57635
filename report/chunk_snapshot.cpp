#include "report/chunk_snapshot.h"

#include <set>

#include "data/number.h"
#include "data/schema.h"
#include "data/text.h"
#include "report/snapshot_statements.h"

namespace kq::report {
namespace {

// Branches of one set statement at most, so that no statement grows beyond a few hundred KB.
constexpr std::size_t branches_per_statement = 1024;

std::size_t number_in(const Row& row, long column) {
  return static_cast<std::size_t>(leading_integer(row[static_cast<std::size_t>(column)].value_or("")));
}

std::string text_in(const Row& row, long column) {
  return column < 0 ? std::string{} : row[static_cast<std::size_t>(column)].value_or("");
}

// Keeps the first value, and forgets it as soon as another one differs from it.
void note_value(std::optional<std::string>& kept, int32_t count_before, const std::string& value) {
  if (count_before == 0) {
    kept = value;
  } else if (kept && *kept != value) {
    kept.reset();
  }
}

void read_exemptions(CompanySnapshot& company, const std::vector<std::string>& literals,
                     std::vector<EmployeeMonth>& months) {
  const Rows rows = company.connection().fetch(exemption_counts(literals));
  for (const Row& row : rows.rows) {
    months.at(number_in(row, 0)).exempt_count = leading_integer(row[1].value_or(""));
  }
}

void read_assignments(CompanySnapshot& company, const std::vector<std::string>& literals,
                      std::vector<EmployeeMonth>& months) {
  const Rows rows = company.connection().fetch(assignments(literals));
  for (const Row& row : rows.rows) {
    EmployeeMonth& month = months.at(number_in(row, 0));
    note_value(month.assigned_shift, month.assignment_count, text_in(row, 1));
    month.assignment_count += 1;
  }
}

// The like patterns that cover every walked day: each month's key prefix, "2007-01-%".
std::vector<std::string> month_patterns(CompanySnapshot& company, const std::vector<std::string>& date_keys) {
  std::set<std::string> prefixes;
  for (const std::string& key : date_keys) prefixes.insert(key.substr(0, key.size() - 2));
  std::vector<std::string> patterns;
  for (const std::string& prefix : prefixes) patterns.push_back(company.literal(join({prefix, "%"})));
  return patterns;
}

void read_days(CompanySnapshot& company, const std::vector<std::string>& literals, const ChunkPeriod& period,
               std::vector<EmployeeMonth>& months) {
  const std::set<std::string> walked(period.date_keys.begin(), period.date_keys.end());
  for (EmployeeMonth& month : months) month.days.emplace();
  if (walked.empty()) return;
  const Rows rows = company.connection().fetch(period_punches(literals, month_patterns(company, period.date_keys)));
  for (const Row& row : rows.rows) {
    EmployeeMonth& month = months.at(number_in(row, 0));
    if (!month.days) continue;
    const std::string time = text_in(row, 1);
    if (!plainly_shaped(time)) {
      month.days.reset();
      continue;
    }
    const std::string key = time.substr(0, 10);
    if (walked.count(key) == 0) continue;
    DayPunches& day = (*month.days)[key];
    note_value(day.shift, day.count, text_in(row, 2));
    day.count += 1;
  }
}

// The distinct punch categories in byte order; none when the server refused them.
std::vector<std::string> distinct_categories(CompanySnapshot& company) {
  const std::optional<TextList>& categories = company.categories();
  if (!categories) return {};
  const std::set<std::string> distinct(categories->begin(), categories->end());
  return {distinct.begin(), distinct.end()};
}

std::vector<std::string> literals_of(CompanySnapshot& company, const std::vector<std::string>& texts) {
  std::vector<std::string> literals;
  for (const std::string& text : texts) literals.push_back(company.literal(text));
  return literals;
}

// Employees of one statement of the category punches.
std::size_t employees_per_statement(std::size_t categories) {
  return std::max<std::size_t>(1, branches_per_statement / std::max<std::size_t>(1, categories));
}

void read_category_punches(CompanySnapshot& company, const std::vector<std::string>& employees,
                           const ChunkPeriod& period, std::vector<EmployeeMonth>& months) {
  const std::vector<std::string> ids = distinct_categories(company);
  for (EmployeeMonth& month : months) {
    for (const std::string& id : ids) month.category_punches[id];
  }
  const std::size_t step = employees_per_statement(ids.size());
  std::size_t first = 0;
  for (const std::string& statement : category_statements(company, employees, period)) {
    const Rows rows = company.connection().fetch(statement);
    const std::vector<PunchRow> punches = punch_rows(rows);
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
      EmployeeMonth& month = months.at(first + number_in(rows.rows[r], 0));
      month.category_punches[ids.at(number_in(rows.rows[r], 1))].push_back(punches[r]);
    }
    first += step;
  }
}

}  // namespace

std::vector<std::string> category_statements(CompanySnapshot& company, const std::vector<std::string>& employees,
                                             const ChunkPeriod& period) {
  const std::vector<std::string> ids = distinct_categories(company);
  if (ids.empty()) return {};
  const std::vector<std::string> category_literals = literals_of(company, ids);
  const std::vector<std::string> literals = literals_of(company, employees);
  const std::string from = company.literal(period.start_key);
  const std::string until = company.literal(join({period.end_key, " 23:59:59"}));
  const std::size_t step = employees_per_statement(ids.size());
  std::vector<std::string> statements;
  for (std::size_t first = 0; first < literals.size(); first += step) {
    const auto begin = literals.begin() + static_cast<std::ptrdiff_t>(first);
    const std::vector<std::string> part(begin, begin + static_cast<std::ptrdiff_t>(std::min(step, literals.size() - first)));
    statements.push_back(category_punches(part, category_literals, from, until));
  }
  return statements;
}

std::vector<PunchRow> punch_rows(const Rows& rows) {
  const long shift = column_index(rows, schema::punch_shift), category = column_index(rows, schema::punch_category);
  const long time = column_index(rows, schema::punch_time);
  std::vector<PunchRow> punches;
  punches.reserve(rows.rows.size());
  for (const Row& row : rows.rows) punches.push_back({text_in(row, shift), text_in(row, category), text_in(row, time)});
  return punches;
}

bool plainly_shaped(std::string_view time) {
  constexpr std::string_view shape = "0000-00-00 00:00:00";
  if (time.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = time[i] >= '0' && time[i] <= '9';
    if (shape[i] == '0' ? !digit : time[i] != shape[i]) return false;
  }
  return true;
}

std::vector<EmployeeMonth> read_chunk(CompanySnapshot& company, const std::vector<std::string>& employees,
                                      const ChunkPeriod& period) {
  std::vector<EmployeeMonth> months(employees.size());
  if (employees.empty()) return months;
  std::vector<std::string> literals;
  for (const std::string& employee : employees) literals.push_back(company.literal(employee));
  read_exemptions(company, literals, months);
  read_assignments(company, literals, months);
  read_days(company, literals, period, months);
  read_category_punches(company, employees, period, months);
  return months;
}

}  // namespace kq::report
