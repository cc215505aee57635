#pragma once

#include "scoring/run_context.h"

namespace kq {

// Walks the punch categories and, for each punch of the period, compares it with the expected
// moment of its own shift: late for a clock-in ("上班") category, early for a clock-out ("下班")
// one. Ends the run when the server refuses the category or a punch statement.
PhaseEnd count_late_and_early(RunContext& run);

}  // namespace kq
