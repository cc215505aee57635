// The value conversions: date keys, datetimes, intervals, numbers and GBK-aware text operations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "data/date_key.h"
#include "data/datetime.h"
#include "data/number.h"
#include "data/text.h"

namespace kq {
namespace {

Datetime at(const char* text) {
  const auto parsed = parse_datetime(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(0.0);
}

TEST(DateKey, FormsYearAndTwoDigitMonthAndDay) {
  const struct {
    const char* datetime;
    const char* key;
  } cases[] = {
      {"2007-01-05 08:00:00", "2007-01-05"}, {"2007-10-09", "2007-10-09"},
      {"2007-12-31 23:59:59", "2007-12-31"}, {"0999-03-07 12:00:00", "999-03-07"},
      {"1899-12-30", "1899-12-30"},          {"1899-12-29 06:00:00", "1899-12-29"},
      {"2008-02-29", "2008-02-29"},          {"0100-01-01", "100-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date_key(at(c.datetime)), c.key) << c.datetime;
  EXPECT_EQ(format_date_key(at("0999-03-07")).size(), 9u);
}

TEST(DateKey, ReadsBackAsTheStartOfItsDay) {
  for (const char* text : {"2007-01-05 08:00:00", "0999-03-07 12:30:00", "1899-12-29 23:59:59"}) {
    const std::string key = format_date_key(at(text));
    const Datetime start = text_to_datetime(key);
    EXPECT_EQ(to_civil(start).hour + to_civil(start).minute + to_civil(start).second, 0) << key;
    EXPECT_EQ(format_date_key(start), key);
  }
}

TEST(Datetime, OleAutomationValues) {
  EXPECT_EQ(at("1899-12-30"), 0.0);
  EXPECT_EQ(at("1899-12-31 12:00:00"), 1.5);
  EXPECT_EQ(at("1899-12-29 06:00:00"), -1.25);
  EXPECT_EQ(at("2007-01-01"), 39083.0);
  EXPECT_EQ(weekday_number(at("2007-01-01")), 2);  // a Monday
  EXPECT_EQ(weekday_number(at("2007-01-07")), 1);
  EXPECT_EQ(weekday_number(at("1899-12-30")), 7);
  EXPECT_EQ(weekday_number(at("1899-12-24")), 1);
  EXPECT_EQ(weekday_number(at("0999-03-07")), weekday_number(add_days(at("0999-03-07"), 7)));
}

TEST(Datetime, TextFormsOfTheSameSecondAreEqual) {
  const struct {
    const char* a;
    const char* b;
  } same[] = {
      {"2007-01-23 08:30:00", "2007年1月23日8时30分"},
      {"2007-01-23 08:30:05", "2007年01月23日08时30分05秒"},
      {"2007-01-23", "2007年1月23日"},
      {"2007/01/23 08:30:00", "2007-01-23 08:30:00.75"},
      {"2007-01-23 00:05:00", "2007年1月23日5分"},
      {"2007-01-23 00:00:09", "2007年1月23日9秒"},
  };
  for (const auto& c : same) EXPECT_EQ(at(c.a), at(c.b)) << c.a << " / " << c.b;
  EXPECT_EQ(interval_minutes(at("2007-01-23 08:30:00"), at("2007年1月23日8时30分")), 0.0);
  EXPECT_EQ(interval_minutes(at("2007-01-23 08:30:01"), at("2007年1月23日8时30分")), 1.0 / 60);
}

TEST(Datetime, UnreadableTextsAreToldApart) {
  for (const char* text : {"", "abc", "2007-13-01", "2007-02-30", "2007-01-01 24:00:00", "2007年1月", "0000-00-00 00:00:00",
                           "2007-01-01x", "2007年1月1日8时30", "2007年1月1日8:30", "99999-01-01"}) {
    EXPECT_FALSE(parse_datetime(text).has_value()) << text;
    EXPECT_EQ(text_to_datetime(text), 0.0) << text;
  }
}

TEST(Datetime, DigitShapedTextsReadAsTheirSlashedForms) {
  // The dashed shapes of date keys and punch times against the same digits with slashes, which
  // take the general reading; random digits make invalid fields as often as valid ones.
  std::vector<std::string> texts = {"2007-01-05 08:30:00", "2008-02-29 23:59:59", "2007-02-29 00:00:00",
                                    "0099-12-31 00:00:00", "0100-01-01 00:00:00", "9999-12-31 23:59:59",
                                    "2007-00-10",          "2007-12-32",          "2007-01-01 23:60:00",
                                    "2007-01-01 00:00:60", "1899-12-29 06:00:00", "2007-01-05"};
  std::mt19937 random(35);
  for (int i = 0; i < 2000; ++i) {
    std::string text = i % 2 == 0 ? "0000-00-00 00:00:00" : "0000-00-00";
    for (char& c : text) {
      if (c == '0') c = static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
    }
    if (i % 4 < 2) text.replace(0, 2, i % 4 == 0 ? "20" : "19");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::string slashed = text;
    slashed[4] = slashed[7] = '/';
    EXPECT_EQ(parse_datetime(text), parse_datetime(slashed)) << text;
  }
}

TEST(Datetime, WholeSecondsSurviveTextRoundTrips) {
  for (const char* text : {"2007-01-31 23:59:59", "0999-06-15 13:14:15", "1899-12-29 00:00:01", "9999-12-31 23:59:59",
                           "1900-03-01 00:00:00"}) {
    const Datetime value = at(text);
    EXPECT_EQ(datetime_to_text(value), text);
    EXPECT_EQ(text_to_datetime(datetime_to_text(value)), value) << text;
  }
  EXPECT_EQ(datetime_to_text(at("2007-01-31 23:59:59") + 0.4 / 86400), "2007-01-31 23:59:59");
  EXPECT_EQ(datetime_to_text(std::nan("")), "1899-12-30 00:00:00");
  EXPECT_EQ(datetime_to_text(1e12), "1899-12-30 00:00:00");
  EXPECT_EQ(text_to_datetime(12.75), 12.75);
}

TEST(Datetime, AChineseTimeOnADayReadsAsTheDayWrittenBeforeIt) {
  // Each day at each time against the text the late and early checks once wrote and parsed.
  const char* const days[] = {"2007-01-05 08:29:00", "2008-02-29 23:59:59", "0100-01-01", "0999-12-31 12:00:00",
                              "9999-12-31 23:59:59", "1899-12-29 06:00:00"};
  const char* const times[] = {"8时30分", "17时30分5秒", "8时", "30分", "5秒", "8时5秒", "", "0008时", "23时59分59秒",
                               "24时", "8时60分", "8时30分60秒", "8时30", "8:30", "8 时", "８时", "8时30分x",
                               "8时30分0秒0秒", "时", "12345时", "-1时", "年", "1日8时"};
  for (const char* day_text : days) {
    const Datetime day = at(day_text);
    const CivilTime date = to_civil(day);
    for (const char* time : times) {
      const std::string written = std::to_string(date.year) + "年" + std::to_string(date.month) + "月" +
                                  std::to_string(date.day) + "日" + time;
      EXPECT_EQ(at_chinese_time(day, time), parse_datetime(written)) << written;
    }
  }
}

TEST(Datetime, IntervalsAndAddingDays) {
  EXPECT_NEAR(interval_days(at("2007-01-03 18:00:00"), at("2007-01-01 08:00:00")), 2 + 10.0 / 24, 1e-12);
  EXPECT_GT(interval_days(at("2007-01-03 18:00:00"), at("2007-01-01 08:00:00")), 2.4166);
  EXPECT_EQ(interval_days(at("2007-01-01 00:00:00"), at("2007-01-02 12:00:00")), -1.5);
  EXPECT_EQ(interval_days(at("1899-12-30 06:00:00"), at("1899-12-29 18:00:00")), 0.5);
  EXPECT_EQ(interval_minutes(at("2007-01-01"), at("2007-01-01")), 0.0);
  EXPECT_EQ(format_date_key(add_days(at("2007-01-30"), 3)), "2007-02-02");
  EXPECT_EQ(format_date_key(add_days(at("2007-12-31"), 1)), "2008-01-01");
  EXPECT_EQ(format_date_key(add_days(at("1900-01-01"), -3)), "1899-12-29");
  EXPECT_EQ(datetime_to_text(add_days(at("1899-12-29 06:00:00"), 2)), "1899-12-31 06:00:00");
  EXPECT_EQ(add_days(at("2007-05-05 10:00:00"), 0), at("2007-05-05 10:00:00"));
  EXPECT_EQ(calendar_dates_between(at("2007-01-01 18:00:00"), at("2007-01-31 00:00:00")), 31);
  EXPECT_EQ(calendar_dates_between(at("2007-01-01"), at("2007-01-31 23:59:59")), 31);
  EXPECT_EQ(calendar_dates_between(at("2007-01-02"), at("2007-01-01 23:00:00")), 0);
  EXPECT_EQ(calendar_dates_between(at("1899-12-29 20:00:00"), at("1899-12-30 01:00:00")), 2);
}

TEST(Numbers, RoundingAndWholeParts) {
  EXPECT_EQ(nearest_whole(31.5), 32);
  EXPECT_EQ(nearest_whole(31.49), 31);
  EXPECT_EQ(whole_part(3.99), 3);
  EXPECT_EQ(whole_part(-0.5), 0);
  EXPECT_EQ(whole_part(-2.7), -2);
  EXPECT_EQ(whole_part(1e20), INT32_MAX);
  EXPECT_EQ(whole_part(std::nan("")), 0);
}

TEST(Numbers, TextForms) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{98, "98"}, {97.5, "97.5"}, {0.1, "0.1"}, {-3, "-3"}, {-0.0, "0"}, {1e20, "100000000000000000000"},
               {0.1 + 0.2, "0.30000000000000004"}, {-2.5e-7, "-0.00000025"}};
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_text(c.value), c.text);
    EXPECT_EQ(text_to_number(number_to_text(c.value)), c.value == 0 ? 0 : c.value);
  }
  EXPECT_EQ(integer_to_text(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(boolean_to_text(true), "真");
  EXPECT_EQ(boolean_to_text(false), "假");
}

TEST(Numbers, ReadingTexts) {
  const struct {
    const char* text;
    double number;
    int32_t integer;
  } cases[] = {{"", 0, 0},         {"100.00", 100, 100}, {"-2.5", -2.5, -2},   {"+7", 7, 7},
               {"12abc", 12, 12},  {"abc", 0, 0},        {".5", 0.5, 0},       {"5.", 5, 5},
               {"-", 0, 0},        {" 3", 0, 0},         {"99999999999", 99999999999.0, INT32_MAX},
               {"-99999999999", -99999999999.0, INT32_MIN}};
  for (const auto& c : cases) {
    EXPECT_EQ(text_to_number(c.text), c.number) << c.text;
    EXPECT_EQ(leading_integer(c.text), c.integer) << c.text;
  }
}

TEST(Text, JoinEqualityAndLength) {
  EXPECT_EQ(join({"select ", "", "1"}), join({"select ", "1"}));
  EXPECT_EQ(join({}), "");
  EXPECT_TRUE(text_equal(text_or_empty(nullptr), ""));
  EXPECT_FALSE(text_equal("上班", "上班 "));
  EXPECT_EQ(text_length("上班"), 4);
  EXPECT_EQ(text_length(text_or_empty(nullptr)), 0);
}

TEST(Text, FindStartsOnlyOnCharacterBoundaries) {
  // GBK trail bytes may be ASCII: 0xC5 0x48 is one character ending in 'H', 0xD7 0x5C one ending in '\'.
  const struct {
    const char* haystack;
    const char* needle;
    int32_t position;
  } cases[] = {
      {"23456", "1", -1}, {"1234567", "7", 7}, {"abc", "", -1}, {"", "a", -1},
      {"\xc5" "H", "H", -1}, {"\xc5" "HH", "H", 3}, {"a\xd7\x5c" "\\", "\\", 4},
      {"2007-01-012007-01-02", "2007-01-02", 11}, {"上班,8时", ",", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(find_text(c.haystack, c.needle), c.position) << c.haystack;
}

// The position by the plain walk over character starts, to which find_text must agree.
int32_t found_by_walking(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return -1;
  for (std::size_t i = 0; i < haystack.size(); i += gbk_char_length(haystack, i)) {
    if (haystack.compare(i, needle.size(), needle) == 0) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

TEST(Text, FindAgreesWithTheWalkOverCharacterStarts) {
  // Lead bytes, trail bytes that are ASCII and separators, in random texts.
  constexpr char alphabet[] = {'a', 'N', ':', '\\', '\x81', '\xb0', '\xc5', '\xfe', '\x5c', '\x48'};
  std::mt19937 random(17);
  auto text = [&](std::size_t longest) {
    std::string made(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
    for (char& c : made) c = alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof alphabet - 1)(random)];
    return made;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string haystack = text(12), needle = text(3);
    ASSERT_EQ(find_text(haystack, needle), found_by_walking(haystack, needle)) << i;
  }
}

TEST(Text, SplitDropsEmptyPieces) {
  EXPECT_EQ(split_text("1,8时30分:3,17时30分", ":"), (TextList{"1,8时30分", "3,17时30分"}));
  EXPECT_EQ(split_text("a::b:", ":"), (TextList{"a", "b"}));
  EXPECT_EQ(split_text("", ":"), TextList{});
  EXPECT_EQ(split_text("1,8时", ":"), TextList{"1,8时"});
  EXPECT_EQ(split_text("\xc5:\xc5:", ":"), (TextList{"\xc5:\xc5:"}));  // 0xC5 0x3A is no character pair
}

TEST(Text, ReplaceAllOnCharacterBoundaries) {
  EXPECT_EQ(replace_all("N>n AND N", "N", "4"), "4>n A4D 4");
  EXPECT_EQ(replace_all("\xc5N N", "N", "4"), "\xc5N 4");
  EXPECT_EQ(replace_all("NN", "N", "NN"), "NNNN");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
}

TEST(Text, RightPartAndAddresses) {
  const std::string entry = "1,8时30分";
  const int32_t comma = find_text(entry, ",");
  EXPECT_EQ(right_part(entry, text_length(entry) - comma), "8时30分");
  EXPECT_EQ(right_part(entry, text_length(entry) + 1), entry);
  EXPECT_EQ(right_part(entry, 0), "");
  EXPECT_EQ(right_part(entry, -3), "");
  const char block[] = "ab\0cd";
  EXPECT_EQ(text_at_address(reinterpret_cast<std::intptr_t>(block)), "ab");
  EXPECT_EQ(text_at_address(reinterpret_cast<std::intptr_t>(block + 3)), "cd");
}

}  // namespace
}  // namespace kq
