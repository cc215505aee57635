// A walked day found by its key's day number answers as finding the key's text among the walked keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/date_key.h"
#include "data/datetime.h"
#include "report/chunk_snapshot.h"

namespace kq::report {
namespace {

// The keys of `days` consecutive days from `first`, as the engine lists a period's walked days.
ChunkPeriod period_from(const char* first, int days) {
  ChunkPeriod period;
  Datetime current = parse_datetime(first).value_or(0.0);
  for (int k = 0; k < days; ++k, current = add_days(current, 1)) {
    period.day_numbers.emplace(format_date_key(current), period.date_keys.size());
    period.date_keys.push_back(format_date_key(current));
  }
  period.first_day = consecutive_plain_days(period.date_keys);
  return period;
}

TEST(WalkedDayNumber, AgreesWithTheKeysText) {
  const std::vector<std::string> asked = {
      "2007-01-01", "2007-01-31", "2007-02-01", "2006-12-31", "2007-01-00", "2007-02-30", "2007-1-05", "2007-01-05x",
      "2007/01/05", "20070105", "", "0999-12-31", "999-12-31", "1000-01-01", "2008-02-29", "2007-02-29", "0000-00-00",
      "2007-01-0a", "2007-0１-05"};
  for (const auto& [first, days] : std::vector<std::pair<const char*, int>>{
           {"2007-01-01", 31}, {"2008-02-27", 5}, {"0999-12-30", 4}, {"2007-01-05", 1}, {"2007-01-05", 0}}) {
    ChunkPeriod period = period_from(first, days);
    ChunkPeriod by_text = period;
    by_text.first_day.reset();
    std::vector<std::string> keys = asked;
    keys.insert(keys.end(), period.date_keys.begin(), period.date_keys.end());
    for (const std::string& key : keys) EXPECT_EQ(period.day_number(key), by_text.day_number(key)) << first << " / " << key;
  }
}

TEST(WalkedDayNumber, OnlyConsecutivePlainKeysAreNumbered) {
  EXPECT_TRUE(consecutive_plain_days({"2007-01-31", "2007-02-01"}).has_value());
  EXPECT_FALSE(consecutive_plain_days({"2007-01-31", "2007-02-02"}).has_value());
  EXPECT_FALSE(consecutive_plain_days({"999-12-31", "1000-01-01"}).has_value());
  EXPECT_FALSE(consecutive_plain_days({}).has_value());
  EXPECT_EQ(plain_day_number("1899-12-30"), 0);
  EXPECT_EQ(plain_day_number("1899-12-29"), -1);
  EXPECT_FALSE(plain_day_number("0099-01-01").has_value());
}

}  // namespace
}  // namespace kq::report
