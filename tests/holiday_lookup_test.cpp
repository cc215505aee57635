// The holiday lookup of the daily walk answers as finding the day's key in the holiday date list.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "data/text.h"
#include "scoring/holiday_calendar.h"

namespace kq {
namespace {

TEST(HolidayLookup, FindsKeysAsTheListIsSearched) {
  // 0xC5 0x48 is one GBK character ending in 'H'; the last cases match across two listed keys.
  const struct {
    const char* dates;
    const char* key;
  } cases[] = {
      {"2007-01-012007-01-02", "2007-01-02"}, {"2007-01-012007-01-02", "2007-01-03"},
      {"2007-01-01", "2007-01-01"},           {"2007-01-01", "2007-01-011"},
      {"", "2007-01-01"},                     {"2007-01-01", ""},
      {"\xc5" "H1", "H1"},                    {"\xc5" "HH1", "H1"},
      {"01-022007-01", "2007"},               {"01-022007-01", "22007"},
  };
  for (const auto& c : cases) {
    HolidayLookup lookup(c.dates);
    EXPECT_EQ(lookup.contains(c.key), find_text(c.dates, c.key) != -1) << c.dates << " / " << c.key;
  }
}

TEST(HolidayLookup, AgreesWithFindingForKeysOfEveryLength) {
  // Lead bytes, trail bytes that are ASCII, repeated pieces; one lookup asked keys of changing length.
  constexpr char alphabet[] = {'0', '1', '-', '\x81', '\xc5', '\xfe', '\x48'};
  std::mt19937 random(29);
  auto text = [&](std::size_t shortest, std::size_t longest) {
    std::string made(std::uniform_int_distribution<std::size_t>(shortest, longest)(random), ' ');
    for (char& c : made) c = alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 1)(random)];
    return made;
  };
  for (int list = 0; list < 500; ++list) {
    const std::string dates = text(0, 40);
    HolidayLookup lookup(dates);
    for (int asked = 0; asked < 40; ++asked) {
      // Short random keys, and pieces of the list up to a date key's length and beyond, cut
      // anywhere (inside a character too).
      std::string key = text(0, 4);
      if (asked % 2 == 1 && !dates.empty()) {
        const std::size_t start = std::uniform_int_distribution<std::size_t>(0, dates.size() - 1)(random);
        key = dates.substr(start, std::uniform_int_distribution<std::size_t>(1, 12)(random));
      }
      ASSERT_EQ(lookup.contains(key), find_text(dates, key) != -1) << list << " / " << asked;
    }
  }
}

TEST(HolidayLookup, SearchesALongListAsItStands) {
  std::string dates(std::size_t{1} << 17, '1');
  dates += "2007-01-05";
  HolidayLookup lookup(dates);
  EXPECT_TRUE(lookup.contains("2007-01-05"));
  EXPECT_FALSE(lookup.contains("2007-01-06"));
}

}  // namespace
}  // namespace kq
