// Days and months as the reader writes them: 2007-01-05 and 2007-01, 2007年1月5日 and 2007年1月;
// the days of the week as the reader names them.
#pragma once

#include <string>

namespace kq::report {

std::string reader_date(int year, int month, int day);
std::string reader_month(int year, int month);
// The weekday's short name, 0 Sunday to 6 Saturday.
std::string reader_weekday(int weekday);

}  // namespace kq::report
