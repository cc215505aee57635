// What a chunk of employees reads of a month, read for all of them at once with set statements
// (report/listed_ids.h says when one in-list reads for all): exemption, standing assignments,
// the punches of the walked days and the punches of each category. Where the rows could answer a read differently than the module's own statement
// would (the first of several rows that differ, punch times whose day the server's `like` might
// judge otherwise than their bytes say), the employee's read says so, and the module's
// statement is sent instead.
#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/query.h"
#include "report/company_snapshot.h"

namespace kq::report {

// One day's punch records of one employee.
struct DayPunches {
  int32_t count = 0;
  std::optional<std::string> shift;  // the first record's shift, when every record has the same
};

struct EmployeeMonth {
  // False when the server refused the chunk's set statements (a missing table or column): each
  // read then sends the module's own statement, which the server refuses as it refuses the module's.
  bool read = true;
  int32_t exempt_count = 0;
  int32_t assignment_count = 0;
  std::optional<std::string> assigned_shift;  // when every assignment names the same shift
  // By walked day (ChunkPeriod::date_keys); only when every punch time of the walked months is
  // plainly shaped.
  std::optional<std::vector<DayPunches>> days;
  // By category id: the module's punch statement's rows, in server order (their texts in the
  // chunk's rows).
  std::map<std::string, std::vector<PunchRow>> category_punches;
};

// The months of a chunk's employees, by employee, then by period, and the stored rows of the
// statements that their punches' texts are in.
struct ChunkMonths {
  std::vector<std::vector<EmployeeMonth>> months;
  std::vector<ResultSet> rows;
};

// Looks date keys up by their text.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

// The number of the day that a date key names when it is "YYYY-MM-DD" in ASCII digits and a valid
// date; nothing for any other text. Two keys of that shape have one number only when they are the
// same bytes, so keys of that shape are told apart by their numbers.
std::optional<int32_t> plain_day_number(std::string_view key) noexcept;

// The number of the first key when every key has one and each is the day after the one before.
std::optional<int32_t> consecutive_plain_days(const std::vector<std::string>& keys) noexcept;

// The walked period as the set statements need it.
struct ChunkPeriod {
  std::vector<std::string> date_keys;  // every walked day
  std::string start_key, end_key;      // of the late and early counts
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> day_numbers;  // index in date_keys
  std::optional<int32_t> first_day;    // consecutive_plain_days of date_keys

  // The walked day's number, or nothing when the day is not walked.
  std::optional<std::size_t> day_number(std::string_view date_key) const {
    if (first_day) {
      const std::optional<int32_t> day = plain_day_number(date_key);
      if (!day || *day < *first_day || static_cast<std::size_t>(*day - *first_day) >= date_keys.size()) return std::nullopt;
      return static_cast<std::size_t>(*day - *first_day);
    }
    const auto found = day_numbers.find(date_key);
    if (found == day_numbers.end()) return std::nullopt;
    return found->second;
  }
};

// Reads the months of `employees` (GBK ids) in each of `periods` with one set of statements for
// all periods (a year's rows read once for its twelve months): by employee, then by period. A
// statement that fails throws SnapshotFailure.
ChunkMonths read_chunk(CompanySnapshot& company, const std::vector<std::string>& employees,
                       const std::vector<ChunkPeriod>& periods);

// The first statement that read_chunk sends to read the punches of `employees`, the costliest
// of its reads, so that it may be sent ahead; "" when there is none.
std::string first_punch_statement(CompanySnapshot& company, const std::vector<std::string>& employees,
                                  const std::vector<ChunkPeriod>& periods);

// The shift, category and time of punch rows read with their column names (NULL as ""), their
// texts in `rows`.
std::vector<PunchRow> punch_rows(const Rows& rows);

// True when a punch time is "YYYY-MM-DD HH:MM:SS" in ASCII digits, so that its day is the
// text's first ten bytes under any collation.
bool plainly_shaped(std::string_view time);

}  // namespace kq::report
