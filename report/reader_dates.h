// Days, months and weekdays as the reader writes them: 2007-01-05, 2007年1月5日; 2007-01, 2007年1月;
// Mon, 周一.
#pragma once

#include <string>

namespace kq::report {

std::string reader_date(int year, int month, int day);
std::string reader_month(int year, int month);

// The weekday numbered as the module numbers them, 1 Sunday to 7 Saturday: "Mon" (周一), or in
// the short form of a calendar's column heads "Mo" (一).
enum class WeekdayForm { word, short_head };
std::string reader_weekday(int weekday_number, WeekdayForm form = WeekdayForm::word);

}  // namespace kq::report
