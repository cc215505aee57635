// The date key that names days in the attendance tables: year, "-", two-digit month, "-",
// two-digit day (2007-01-05), the date part of MySQL's DATETIME texts.
#pragma once

#include <string>

#include "data/datetime.h"

namespace kq {

// The key of the datetime's date, without a report.
std::string format_date_key(Datetime value);

// The body of 方法_取格式年月日: a location report "001_035_2030_003" with the operator id,
// then the key.
std::string date_key(Datetime value, const char* operator_id);

}  // namespace kq
