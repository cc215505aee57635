// Days as the reader writes them: 2007-01-05, 2007年1月5日.
#pragma once

#include <string>

namespace kq::report {

std::string reader_date(int year, int month, int day);

}  // namespace kq::report
