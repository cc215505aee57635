#pragma once

#include "scoring/run_context.h"

namespace kq {

// Walks the calendar dates of the period, finds each day's shift and, on every working day that
// is no holiday, adds the punches the shift expects beyond those recorded to the missed-punch
// count. Ends the run when a day has no shift.
PhaseEnd walk_daily_schedule(RunContext& run);

}  // namespace kq
