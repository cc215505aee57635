// One employee's punch-clock records over the demo months.
#pragma once

#include <vector>

#include "host/demo/batch_insert.h"
#include "host/demo/demo_company.h"
#include "host/demo/demo_staff.h"

namespace kq::demo {

// The calendar days (OLE day numbers) of the demo months, with the holidays that free them.
struct DemoCalendar {
  int first_day = 0, end_day = 0;  // end_day is the first day after the last month
  std::vector<DemoHoliday> holidays;
  bool is_free(int day) const noexcept;
};

// Appends the member's punches to `rows` (员工编号, 打卡时间, 班型编号, 班型类别).
void write_punches(const StaffMember& member, const DemoCalendar& calendar, BatchInsert& rows);

}  // namespace kq::demo
