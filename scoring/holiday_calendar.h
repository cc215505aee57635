#pragma once

#include "scoring/run_context.h"

namespace kq {

// Reads every holiday period and appends the date keys of its days to the holiday date list.
// Ends the run when the server refuses the holiday statement.
PhaseEnd read_holiday_calendar(RunContext& run);

// True when the day's key occurs in the holiday date list.
bool is_holiday(const RunValues& values, const std::string& date_key);

}  // namespace kq
