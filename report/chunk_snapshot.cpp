#include "report/chunk_snapshot.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "data/number.h"
#include "data/schema.h"
#include "data/text.h"
#include "report/listed_ids.h"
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

// A row of a read: the employee's number in the chunk, and the row (its first column the
// employee's id or number, then the read's own columns).
using RowVisit = std::function<void(std::size_t employee, const Row& row)>;
using StatementOf = std::function<std::string(const std::vector<std::string>& literals)>;

std::vector<std::string> picked(const std::vector<std::string>& texts, const std::vector<std::size_t>& numbers) {
  std::vector<std::string> chosen;
  for (const std::size_t number : numbers) chosen.push_back(texts[number]);
  return chosen;
}

// The rows of the in-list statement, each with its employee's number; nothing when a row's id
// is none of the listed ids byte for byte.
std::optional<std::vector<std::size_t>> owners_of(const Rows& rows, const std::vector<std::string>& employees,
                                                  const std::vector<std::size_t>& listed) {
  std::map<std::string, std::size_t> number_of;
  for (const std::size_t number : listed) number_of.emplace(employees[number], number);
  std::vector<std::size_t> owners;
  for (const Row& row : rows.rows) {
    const auto owner = row.at(0) ? number_of.find(*row[0]) : number_of.end();
    if (owner == number_of.end()) return std::nullopt;
    owners.push_back(owner->second);
  }
  return owners;
}

// The chunk's employees by their numbers: those whose rows one in-list statement may read, and
// those read with one branch each.
struct ListSplit {
  std::vector<std::size_t> listed, branched;

  // The list's rows could not be told apart: every employee is read with its branch.
  void fall_back() {
    branched.insert(branched.end(), listed.begin(), listed.end());
    listed.clear();
  }
};

ListSplit split_by_listing(bool column_listable, const std::vector<std::string>& employees) {
  const std::vector<bool> listable = column_listable ? listable_ids(employees) : std::vector<bool>(employees.size());
  ListSplit split;
  for (std::size_t i = 0; i < employees.size(); ++i) (listable[i] ? split.listed : split.branched).push_back(i);
  return split;
}

// Reads rows for the chunk's employees: one in-list statement for those a list may read for,
// one branch each for the others, and for all of them when the list's rows cannot be told apart.
void read_rows(CompanySnapshot& company, bool column_listable, const std::vector<std::string>& employees,
               const std::vector<std::string>& literals, const StatementOf& listed_statement,
               const StatementOf& branched_statement, const RowVisit& visit) {
  ListSplit split = split_by_listing(column_listable, employees);
  if (!split.listed.empty()) {
    const Rows rows = company.connection().fetch(listed_statement(picked(literals, split.listed)));
    if (const auto owners = owners_of(rows, employees, split.listed)) {
      for (std::size_t r = 0; r < rows.rows.size(); ++r) visit((*owners)[r], rows.rows[r]);
    } else {
      split.fall_back();
    }
  }
  if (split.branched.empty()) return;
  const Rows rows = company.connection().fetch(branched_statement(picked(literals, split.branched)));
  for (const Row& row : rows.rows) visit(split.branched.at(number_in(row, 0)), row);
}

void read_exemptions(CompanySnapshot& company, const std::vector<std::string>& employees,
                     const std::vector<std::string>& literals, std::vector<EmployeeMonth>& months) {
  read_rows(company, company.listable_columns().exempt, employees, literals, listed_exemptions, exemption_rows,
            [&months](std::size_t employee, const Row&) { months.at(employee).exempt_count += 1; });
}

void read_assignments(CompanySnapshot& company, const std::vector<std::string>& employees,
                      const std::vector<std::string>& literals, std::vector<EmployeeMonth>& months) {
  read_rows(company, company.listable_columns().assignments, employees, literals, listed_assignments, assignments,
            [&months](std::size_t employee, const Row& row) {
              EmployeeMonth& month = months.at(employee);
              note_value(month.assigned_shift, month.assignment_count, text_in(row, 1));
              month.assignment_count += 1;
            });
}

// The like patterns that cover every walked day: each month's key prefix, "2007-01-%", or with
// `by_year` each year's, "2007-%", one cheap test a row for a year's twelve months. The wider
// pattern takes in more rows, never fewer: a plainly shaped time is placed by its day's key, and
// any other time makes every period read its days with the module's statements.
std::vector<std::string> walked_patterns(CompanySnapshot& company, const std::vector<std::string>& date_keys,
                                         bool by_year) {
  std::set<std::string> prefixes;
  for (const std::string& key : date_keys) prefixes.insert(key.substr(0, key.size() - (by_year ? 5 : 2)));
  std::vector<std::string> patterns;
  for (const std::string& prefix : prefixes) patterns.push_back(company.literal(join({prefix, "%"})));
  return patterns;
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

// What the punch statements need of the periods.
struct PunchSpan {
  std::map<std::string, std::vector<std::size_t>> walked;  // date key: the periods that walk it
  std::vector<std::string> patterns, categories, category_literals;
  std::vector<PunchWindow> windows;  // each period's, of the late and early counts
  PunchWindow whole;                 // from the earliest to the latest of them
};

PunchWindow window_of(CompanySnapshot& company, const std::string& start_key, const std::string& end_key) {
  return {company.literal(start_key), company.literal(join({end_key, " 23:59:59"}))};
}

PunchSpan punch_span(CompanySnapshot& company, const std::vector<ChunkPeriod>& periods) {
  PunchSpan span;
  std::vector<std::string> date_keys;
  std::string first = periods.front().start_key, last = periods.front().end_key;
  for (std::size_t p = 0; p < periods.size(); ++p) {
    for (const std::string& key : periods[p].date_keys) {
      std::vector<std::size_t>& walking = span.walked[key];
      if (walking.empty()) date_keys.push_back(key);
      walking.push_back(p);
    }
    span.windows.push_back(window_of(company, periods[p].start_key, periods[p].end_key));
    first = std::min(first, periods[p].start_key);
    last = std::max(last, periods[p].end_key);
  }
  span.patterns = date_keys.empty() ? std::vector<std::string>{} : walked_patterns(company, date_keys, periods.size() > 1);
  span.categories = distinct_categories(company);
  span.category_literals = literals_of(company, span.categories);
  span.whole = periods.size() == 1 ? span.windows.front() : window_of(company, first, last);
  return span;
}

// A punch of the walked months, counted on its day in each period that walks it, unless its time
// is not plainly shaped: then no period's days are counted from the rows.
void note_walked_punch(std::vector<EmployeeMonth>& periods, const PunchSpan& span, const std::string& time,
                       const std::string& shift) {
  if (!plainly_shaped(time)) {
    for (EmployeeMonth& month : periods) month.days.reset();
    return;
  }
  const std::string key = time.substr(0, 10);
  const auto walking = span.walked.find(key);
  if (walking == span.walked.end()) return;
  for (const std::size_t p : walking->second) {
    EmployeeMonth& month = periods[p];
    if (!month.days) continue;
    DayPunches& day = (*month.days)[key];
    note_value(day.shift, day.count, shift);
    day.count += 1;
  }
}

// The in-list statement's rows, all told to their employees; false, with nothing noted, when
// they cannot be told apart.
bool read_listed_punches(CompanySnapshot& company, const std::vector<std::string>& employees,
                         const std::vector<std::string>& literals, const std::vector<std::size_t>& listed,
                         const PunchSpan& span, std::vector<std::vector<EmployeeMonth>>& months) {
  const Rows rows = company.connection().fetch(
      listed_punches(picked(literals, listed), span.patterns, span.category_literals, span.windows, span.whole));
  const std::optional<std::vector<std::size_t>> owners = owners_of(rows, employees, listed);
  if (!owners) return false;
  const auto is_true = [](const Row& row, std::size_t column) { return row.at(column) && *row[column] == "1"; };
  for (std::size_t r = 0; r < rows.rows.size(); ++r) {
    const Row& row = rows.rows[r];
    std::vector<EmployeeMonth>& periods = months.at((*owners)[r]);
    if (is_true(row, 4)) note_walked_punch(periods, span, text_in(row, 1), text_in(row, 2));
    const std::size_t within = number_in(row, 5);
    if (within == 0) continue;
    for (std::size_t c = 0; c < span.categories.size(); ++c) {
      if (!is_true(row, 6 + c)) continue;
      for (std::size_t p = 0; p < periods.size(); ++p) {
        if ((within >> p & 1) != 0) {
          periods[p].category_punches[span.categories[c]].push_back({text_in(row, 2), text_in(row, 3), text_in(row, 1)});
        }
      }
    }
  }
  return true;
}

void read_branched_days(CompanySnapshot& company, const std::vector<std::string>& literals,
                        const std::vector<std::size_t>& branched, const PunchSpan& span,
                        std::vector<std::vector<EmployeeMonth>>& months) {
  if (span.walked.empty()) return;
  const Rows rows = company.connection().fetch(period_punches(picked(literals, branched), span.patterns));
  for (const Row& row : rows.rows) {
    note_walked_punch(months.at(branched.at(number_in(row, 0))), span, text_in(row, 1), text_in(row, 2));
  }
}

// The category statements of the employees over one window, each statement for a run of them.
std::vector<std::string> branched_category_statements(const std::vector<std::string>& employee_literals,
                                                      const PunchSpan& span, const PunchWindow& window) {
  if (span.categories.empty()) return {};
  const std::size_t step = employees_per_statement(span.categories.size());
  std::vector<std::string> statements;
  for (std::size_t first = 0; first < employee_literals.size(); first += step) {
    const auto begin = employee_literals.begin() + static_cast<std::ptrdiff_t>(first);
    const std::vector<std::string> part(begin, begin + static_cast<std::ptrdiff_t>(std::min(step, employee_literals.size() - first)));
    statements.push_back(category_punches(part, span.category_literals, window.from, window.until));
  }
  return statements;
}

// The module's category statements, period by period.
void read_branched_categories(CompanySnapshot& company, const std::vector<std::string>& literals,
                              const std::vector<std::size_t>& branched, const PunchSpan& span,
                              std::vector<std::vector<EmployeeMonth>>& months) {
  const std::size_t step = employees_per_statement(span.categories.size());
  for (std::size_t p = 0; p < span.windows.size(); ++p) {
    std::size_t first = 0;
    for (const std::string& statement : branched_category_statements(picked(literals, branched), span, span.windows[p])) {
      const Rows rows = company.connection().fetch(statement);
      const std::vector<PunchRow> punches = punch_rows(rows);
      for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        EmployeeMonth& month = months.at(branched.at(first + number_in(rows.rows[r], 0))).at(p);
        month.category_punches[span.categories.at(number_in(rows.rows[r], 1))].push_back(punches[r]);
      }
      first += step;
    }
  }
}

// Both punch reads, the walked days' and the categories': one in-list statement where it may
// read, the module's conditions employee by employee for the rest.
void read_punches(CompanySnapshot& company, const std::vector<std::string>& employees,
                  const std::vector<std::string>& literals, const std::vector<ChunkPeriod>& periods,
                  std::vector<std::vector<EmployeeMonth>>& months) {
  const PunchSpan span = punch_span(company, periods);
  for (std::vector<EmployeeMonth>& employee_periods : months) {
    for (EmployeeMonth& month : employee_periods) {
      month.days.emplace();
      for (const std::string& category : span.categories) month.category_punches[category];
    }
  }
  ListSplit split = split_by_listing(company.listable_columns().punches, employees);
  if (!split.listed.empty() && !read_listed_punches(company, employees, literals, split.listed, span, months)) {
    split.fall_back();
  }
  if (split.branched.empty()) return;
  read_branched_days(company, literals, split.branched, span, months);
  read_branched_categories(company, literals, split.branched, span, months);
}

}  // namespace

std::string first_punch_statement(CompanySnapshot& company, const std::vector<std::string>& employees,
                                  const std::vector<ChunkPeriod>& periods) {
  if (employees.empty()) return "";
  const PunchSpan span = punch_span(company, periods);
  const std::vector<std::string> literals = literals_of(company, employees);
  const ListSplit split = split_by_listing(company.listable_columns().punches, employees);
  if (!split.listed.empty()) {
    return listed_punches(picked(literals, split.listed), span.patterns, span.category_literals, span.windows, span.whole);
  }
  if (!span.walked.empty()) return period_punches(literals, span.patterns);
  const std::vector<std::string> statements = branched_category_statements(literals, span, span.windows.front());
  return statements.empty() ? "" : statements.front();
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

std::vector<std::vector<EmployeeMonth>> read_chunk(CompanySnapshot& company, const std::vector<std::string>& employees,
                                                   const std::vector<ChunkPeriod>& periods) {
  if (employees.empty()) return {};
  const std::vector<std::string> literals = literals_of(company, employees);
  // The exemption and the standing assignments hold for every period.
  std::vector<EmployeeMonth> standing(employees.size());
  read_exemptions(company, employees, literals, standing);
  read_assignments(company, employees, literals, standing);
  std::vector<std::vector<EmployeeMonth>> months;
  months.reserve(employees.size());
  for (const EmployeeMonth& month : standing) months.emplace_back(periods.size(), month);
  read_punches(company, employees, literals, periods, months);
  return months;
}

}  // namespace kq::report
