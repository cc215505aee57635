#include "report/chunk_snapshot.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "data/datetime.h"
#include "data/number.h"
#include "data/schema.h"
#include "data/text.h"
#include "data/text_hash.h"
#include "report/listed_ids.h"
#include "report/snapshot_statements.h"

namespace kq::report {
namespace {

// Branches of one set statement at most, so that no statement grows beyond a few hundred KB.
constexpr std::size_t branches_per_statement = 1024;

std::size_t number_in(const ResultRow& row, std::size_t column) {
  return static_cast<std::size_t>(leading_integer(row.field(column).value_or("")));
}

// The field's bytes, "" for NULL or no such column.
std::string_view text_in(const ResultRow& row, long column) {
  return column < 0 ? std::string_view{} : row.field(static_cast<std::size_t>(column)).value_or("");
}

// Keeps the first value, and forgets it as soon as another one differs from it.
void note_value(std::optional<std::string>& kept, int32_t count_before, std::string_view value) {
  if (count_before == 0) {
    kept.emplace(value);
  } else if (kept && *kept != value) {
    kept.reset();
  }
}

// A row of a read: the employee's number in the chunk, and the row (its first column the
// employee's id or number, then the read's own columns).
using RowVisit = std::function<void(std::size_t employee, const ResultRow& row)>;
using StatementOf = std::function<std::string(const std::vector<std::string>& literals)>;
// Puts the employee's month back as it was before any row of a read was noted.
using MonthReset = std::function<void(EmployeeMonth& month)>;
// The same for the employee of that number in the chunk.
using EmployeeReset = std::function<void(std::size_t employee)>;

std::vector<std::string> picked(const std::vector<std::string>& texts, const std::vector<std::size_t>& numbers) {
  std::vector<std::string> chosen;
  for (const std::size_t number : numbers) chosen.push_back(texts[number]);
  return chosen;
}

struct TextHash {
  std::size_t operator()(std::string_view text) const noexcept { return static_cast<std::size_t>(text_hash(text)); }
};

// Tells each row of an in-list statement to the employee whose id its first column is, byte for
// byte; false when a row's id is none of the listed ids: then the listed employees' months are
// put back as they were, for their rows to be read one branch each.
bool visit_owners(const ResultSet& result, const std::vector<std::string>& employees,
                  const std::vector<std::size_t>& listed, const RowVisit& visit, const EmployeeReset& reset) {
  std::unordered_map<std::string_view, std::size_t, TextHash> number_of;
  number_of.reserve(listed.size());
  for (const std::size_t number : listed) number_of.emplace(employees[number], number);
  for (const ResultRow& row : result) {
    const std::optional<std::string_view> id = row.field(std::size_t{0});
    const auto owner = id ? number_of.find(*id) : number_of.end();
    if (owner == number_of.end()) {
      for (const std::size_t number : listed) reset(number);
      return false;
    }
    visit(owner->second, row);
  }
  return true;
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
               const StatementOf& branched_statement, std::vector<EmployeeMonth>& months, const RowVisit& visit,
               const MonthReset& reset) {
  ListSplit split = split_by_listing(column_listable, employees);
  if (!split.listed.empty()) {
    const ResultSet result = company.connection().fetch_result(listed_statement(picked(literals, split.listed)));
    const auto reset_employee = [&months, &reset](std::size_t employee) { reset(months.at(employee)); };
    if (!visit_owners(result, employees, split.listed, visit, reset_employee)) split.fall_back();
  }
  if (split.branched.empty()) return;
  const ResultSet result = company.connection().fetch_result(branched_statement(picked(literals, split.branched)));
  for (const ResultRow& row : result) visit(split.branched.at(number_in(row, 0)), row);
}

void read_exemptions(CompanySnapshot& company, const std::vector<std::string>& employees,
                     const std::vector<std::string>& literals, std::vector<EmployeeMonth>& months) {
  read_rows(
      company, company.listable_columns().exempt, employees, literals, listed_exemptions, exemption_rows, months,
      [&months](std::size_t employee, const ResultRow&) { months.at(employee).exempt_count += 1; },
      [](EmployeeMonth& month) { month.exempt_count = 0; });
}

void read_assignments(CompanySnapshot& company, const std::vector<std::string>& employees,
                      const std::vector<std::string>& literals, std::vector<EmployeeMonth>& months) {
  read_rows(
      company, company.listable_columns().assignments, employees, literals, listed_assignments, assignments, months,
      [&months](std::size_t employee, const ResultRow& row) {
        EmployeeMonth& month = months.at(employee);
        note_value(month.assigned_shift, month.assignment_count, text_in(row, 1));
        month.assignment_count += 1;
      },
      [](EmployeeMonth& month) {
        month.assignment_count = 0;
        month.assigned_shift.reset();
      });
}

// The like patterns that cover every walked day: each month's key prefix, "2007-01-%", or with
// `by_year` each year's, "2007-%", one cheap test a row for a year's twelve months. The wider
// pattern takes in more rows, never fewer: a plainly shaped time is placed by its day's key, and
// any other time makes every period read its days with the module's statements.
std::vector<std::string> walked_patterns(const CompanySnapshot& company, const std::vector<std::string>& date_keys,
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

// A walked day of one of the periods: the period's number and the day's in it.
struct WalkedDay {
  std::size_t period, day;
};

// What the punch statements need of the periods.
struct PunchSpan {
  std::unordered_map<std::string, std::vector<WalkedDay>, KeyHash, std::equal_to<>> walked;  // by date key
  // The same by day number from `first_day`, when every period's keys are plain days.
  std::optional<int32_t> first_day;
  std::vector<std::vector<WalkedDay>> walked_by_number;
  std::vector<std::size_t> day_counts;  // by period
  std::vector<std::string> patterns, categories, category_literals;
  std::vector<PunchWindow> windows;  // each period's, of the late and early counts
  PunchWindow whole;                 // from the earliest to the latest of them
  bool windows_apart = false;        // each window ends on a day before the next one begins
};

// "YYYY-MM-DD" in ASCII digits: such keys that differ, differ in a digit, which every collation
// orders as its byte.
bool date_shaped(std::string_view key) { return key.size() == 10 && plainly_shaped(std::string(key) + " 00:00:00"); }

bool windows_apart(const std::vector<ChunkPeriod>& periods) {
  for (std::size_t p = 1; p < periods.size(); ++p) {
    const ChunkPeriod &before = periods[p - 1], &period = periods[p];
    if (!date_shaped(before.start_key) || !date_shaped(before.end_key) || !date_shaped(period.start_key) ||
        !(before.end_key < period.start_key) || !(before.start_key < period.start_key)) {
      return false;
    }
  }
  return true;
}

PunchWindow window_of(const CompanySnapshot& company, const std::string& start_key, const std::string& end_key) {
  return {company.literal(start_key), company.literal(join({end_key, " 23:59:59"}))};
}

void index_by_number(PunchSpan& span, const std::vector<ChunkPeriod>& periods) {
  int32_t first = std::numeric_limits<int32_t>::max(), last = std::numeric_limits<int32_t>::min();
  for (const ChunkPeriod& period : periods) {
    if (!period.first_day) return;
    if (period.date_keys.empty()) continue;
    first = std::min(first, *period.first_day);
    last = std::max(last, *period.first_day + static_cast<int32_t>(period.date_keys.size()) - 1);
  }
  span.first_day = first;
  if (first > last) return;
  span.walked_by_number.resize(static_cast<std::size_t>(last - first) + 1);
  for (std::size_t p = 0; p < periods.size(); ++p) {
    const auto offset = static_cast<std::size_t>(periods[p].first_day.value_or(first) - first);
    for (std::size_t day = 0; day < periods[p].date_keys.size(); ++day) span.walked_by_number[offset + day].push_back({p, day});
  }
}

// The walked days of a plainly shaped punch time's day.
const std::vector<WalkedDay>* walked_days_of(const PunchSpan& span, std::string_view time) {
  const std::string_view key = time.substr(0, 10);
  if (span.first_day) {
    const std::optional<int32_t> day = plain_day_number(key);
    if (!day || *day < *span.first_day) return nullptr;
    const auto offset = static_cast<std::size_t>(*day - *span.first_day);
    return offset < span.walked_by_number.size() ? &span.walked_by_number[offset] : nullptr;
  }
  const auto walking = span.walked.find(key);
  return walking == span.walked.end() ? nullptr : &walking->second;
}

PunchSpan punch_span(CompanySnapshot& company, const std::vector<ChunkPeriod>& periods) {
  PunchSpan span;
  std::vector<std::string> date_keys;
  std::string first = periods.front().start_key, last = periods.front().end_key;
  for (std::size_t p = 0; p < periods.size(); ++p) {
    const ChunkPeriod& period = periods[p];
    for (std::size_t day = 0; day < period.date_keys.size(); ++day) {
      std::vector<WalkedDay>& walking = span.walked[period.date_keys[day]];
      if (walking.empty()) date_keys.push_back(period.date_keys[day]);
      walking.push_back({p, day});
    }
    span.day_counts.push_back(period.date_keys.size());
    span.windows.push_back(window_of(company, period.start_key, period.end_key));
    first = std::min(first, period.start_key);
    last = std::max(last, period.end_key);
  }
  index_by_number(span, periods);
  span.patterns = date_keys.empty() ? std::vector<std::string>{} : walked_patterns(company, date_keys, periods.size() > 1);
  span.categories = distinct_categories(company);
  span.category_literals = literals_of(company, span.categories);
  span.whole = periods.size() == 1 ? span.windows.front() : window_of(company, first, last);
  span.windows_apart = windows_apart(periods);
  return span;
}

// The employee's months before any punch is noted: no punch on any walked day, none of any category.
void clear_punches(std::vector<EmployeeMonth>& periods, const PunchSpan& span) {
  for (std::size_t p = 0; p < periods.size(); ++p) {
    EmployeeMonth& month = periods[p];
    month.days.emplace(span.day_counts[p]);
    month.category_punches.clear();
    for (const std::string& category : span.categories) month.category_punches[category];
  }
}

// A punch of the walked months, counted on its day in each period that walks it, unless its time
// is not plainly shaped: then no period's days are counted from the rows.
void note_walked_punch(std::vector<EmployeeMonth>& periods, const PunchSpan& span, std::string_view time,
                       std::string_view shift) {
  if (!plainly_shaped(time)) {
    for (EmployeeMonth& month : periods) month.days.reset();
    return;
  }
  const std::vector<WalkedDay>* walking = walked_days_of(span, time);
  if (walking == nullptr) return;
  for (const WalkedDay& walked : *walking) {
    EmployeeMonth& month = periods[walked.period];
    if (!month.days) continue;
    DayPunches& day = (*month.days)[walked.day];
    note_value(day.shift, day.count, shift);
    day.count += 1;
  }
}

// The flag columns of a listed punch row (PunchFlags), read once per row.
class RowFlags {
 public:
  RowFlags(const PunchFlags& layout, std::size_t first_column) : first_column_(first_column), words_(layout.columns()) {}

  void read(const ResultRow& row) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
      const std::string_view text = row.field(first_column_ + i).value_or("0");
      words_[i] = 0;
      std::from_chars(text.data(), text.data() + text.size(), words_[i]);
    }
  }
  bool has(std::size_t bit) const {
    return (words_[bit / PunchFlags::bits_per_column] >> (bit % PunchFlags::bits_per_column) & 1) != 0;
  }

 private:
  std::size_t first_column_;
  std::vector<std::uint64_t> words_;
};

// The category lists of the listed employees' months, found once for all of their rows.
class CategoryLists {
 public:
  CategoryLists(std::vector<std::vector<EmployeeMonth>>& months, const std::vector<std::size_t>& listed,
                const PunchSpan& span)
      : categories_(span.categories.size()), first_(months.size()) {
    for (const std::size_t employee : listed) {
      first_[employee] = lists_.size();
      for (EmployeeMonth& month : months.at(employee)) {
        for (const std::string& category : span.categories) lists_.push_back(&month.category_punches[category]);
      }
    }
  }

  std::vector<PunchRow>& of(std::size_t employee, std::size_t period, std::size_t category) const {
    return *lists_[first_[employee] + period * categories_ + category];
  }

 private:
  std::size_t categories_;
  std::vector<std::size_t> first_;             // by employee: its first list
  std::vector<std::vector<PunchRow>*> lists_;  // by employee, then period, then category
};

// The in-list statement's rows, all told to their employees; false, with nothing noted, when
// they cannot be told apart.
bool read_listed_punches(CompanySnapshot& company, const std::vector<std::string>& employees,
                         const std::vector<std::string>& literals, const std::vector<std::size_t>& listed,
                         const PunchSpan& span, ChunkMonths& chunk) {
  std::vector<std::vector<EmployeeMonth>>& months = chunk.months;
  ResultSet result = company.connection().fetch_result(
      listed_punches(picked(literals, listed), span.patterns, span.category_literals, span.windows, span.whole,
                     span.windows_apart));
  const PunchFlags layout{span.windows.size(), span.categories.size()};
  RowFlags flags(layout, 4);
  const CategoryLists lists(months, listed, span);
  const auto note = [&](std::size_t employee, const ResultRow& row) {
    std::vector<EmployeeMonth>& periods = months.at(employee);
    flags.read(row);
    const std::string_view time = text_in(row, 1), shift = text_in(row, 2), category = text_in(row, 3);
    if (flags.has(PunchFlags::walked_bit())) note_walked_punch(periods, span, time, shift);
    for (std::size_t c = 0; c < span.categories.size(); ++c) {
      if (!flags.has(layout.category_bit(c))) continue;
      for (std::size_t p = 0; p < periods.size(); ++p) {
        if (!flags.has(layout.window_bit(p))) continue;
        lists.of(employee, p, c).push_back({shift, category, time});
      }
    }
  };
  if (!visit_owners(result, employees, listed, note, [&](std::size_t employee) { clear_punches(months.at(employee), span); })) {
    return false;
  }
  chunk.rows.push_back(std::move(result));
  return true;
}

void read_branched_days(CompanySnapshot& company, const std::vector<std::string>& literals,
                        const std::vector<std::size_t>& branched, const PunchSpan& span,
                        std::vector<std::vector<EmployeeMonth>>& months) {
  if (span.walked.empty()) return;
  const ResultSet result = company.connection().fetch_result(period_punches(picked(literals, branched), span.patterns));
  for (const ResultRow& row : result) {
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
                              const std::vector<std::size_t>& branched, const PunchSpan& span, ChunkMonths& chunk) {
  const std::size_t step = employees_per_statement(span.categories.size());
  for (std::size_t p = 0; p < span.windows.size(); ++p) {
    std::size_t first = 0;
    for (const std::string& statement : branched_category_statements(picked(literals, branched), span, span.windows[p])) {
      ResultSet result = company.connection().fetch_result(statement);
      const std::vector<std::string> columns = result.column_names();
      const auto index = [&columns](std::string_view name) -> long {
        const auto found = std::find(columns.begin(), columns.end(), name);
        return found == columns.end() ? -1 : found - columns.begin();
      };
      const long shift = index(schema::punch_shift), category = index(schema::punch_category);
      const long time = index(schema::punch_time);
      for (const ResultRow& row : result) {
        EmployeeMonth& month = chunk.months.at(branched.at(first + number_in(row, 0))).at(p);
        month.category_punches[span.categories.at(number_in(row, 1))].push_back(
            {text_in(row, shift), text_in(row, category), text_in(row, time)});
      }
      chunk.rows.push_back(std::move(result));
      first += step;
    }
  }
}

// Both punch reads, the walked days' and the categories': one in-list statement where it may
// read, the module's conditions employee by employee for the rest.
void read_punches(CompanySnapshot& company, const std::vector<std::string>& employees,
                  const std::vector<std::string>& literals, const std::vector<ChunkPeriod>& periods, ChunkMonths& chunk) {
  const PunchSpan span = punch_span(company, periods);
  for (std::vector<EmployeeMonth>& employee_periods : chunk.months) clear_punches(employee_periods, span);
  ListSplit split = split_by_listing(company.listable_columns().punches, employees);
  if (!split.listed.empty() && !read_listed_punches(company, employees, literals, split.listed, span, chunk)) {
    split.fall_back();
  }
  if (split.branched.empty()) return;
  read_branched_days(company, literals, split.branched, span, chunk.months);
  read_branched_categories(company, literals, split.branched, span, chunk);
}

}  // namespace

std::string first_punch_statement(CompanySnapshot& company, const std::vector<std::string>& employees,
                                  const std::vector<ChunkPeriod>& periods) {
  if (employees.empty()) return "";
  const PunchSpan span = punch_span(company, periods);
  const std::vector<std::string> literals = literals_of(company, employees);
  const ListSplit split = split_by_listing(company.listable_columns().punches, employees);
  if (!split.listed.empty()) {
    return listed_punches(picked(literals, split.listed), span.patterns, span.category_literals, span.windows, span.whole,
                     span.windows_apart);
  }
  if (!span.walked.empty()) return period_punches(literals, span.patterns);
  const std::vector<std::string> statements = branched_category_statements(literals, span, span.windows.front());
  return statements.empty() ? "" : statements.front();
}

std::vector<PunchRow> punch_rows(const Rows& rows) {
  const long shift = column_index(rows, schema::punch_shift), category = column_index(rows, schema::punch_category);
  const long time = column_index(rows, schema::punch_time);
  const auto text = [](const Row& row, long column) {
    if (column < 0) return std::string_view{};
    const Field& field = row[static_cast<std::size_t>(column)];
    return field ? std::string_view(*field) : std::string_view{};
  };
  std::vector<PunchRow> punches;
  punches.reserve(rows.rows.size());
  for (const Row& row : rows.rows) punches.push_back({text(row, shift), text(row, category), text(row, time)});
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

std::optional<int32_t> plain_day_number(std::string_view key) noexcept {
  constexpr std::string_view shape = "0000-00-00";
  if (key.size() != shape.size()) return std::nullopt;
  int32_t fields[3] = {0, 0, 0};
  std::size_t field = 0;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '-') {
      if (key[i] != '-') return std::nullopt;
      ++field;
    } else if (key[i] >= '0' && key[i] <= '9') {
      fields[field] = fields[field] * 10 + (key[i] - '0');
    } else {
      return std::nullopt;
    }
  }
  return civil_day_number(fields[0], fields[1], fields[2]);
}

std::optional<int32_t> consecutive_plain_days(const std::vector<std::string>& keys) noexcept {
  std::optional<int32_t> first;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::optional<int32_t> day = plain_day_number(keys[i]);
    if (!day || (first && *day != *first + static_cast<int32_t>(i))) return std::nullopt;
    if (!first) first = day;
  }
  return first;
}

ChunkMonths read_chunk(CompanySnapshot& company, const std::vector<std::string>& employees,
                       const std::vector<ChunkPeriod>& periods) {
  if (employees.empty()) return {};
  const std::vector<std::string> literals = literals_of(company, employees);
  // The exemption and the standing assignments hold for every period.
  std::vector<EmployeeMonth> standing(employees.size());
  read_exemptions(company, employees, literals, standing);
  read_assignments(company, employees, literals, standing);
  ChunkMonths chunk;
  chunk.months.reserve(employees.size());
  for (const EmployeeMonth& month : standing) chunk.months.emplace_back(periods.size(), month);
  read_punches(company, employees, literals, periods, chunk);
  return chunk;
}

}  // namespace kq::report
