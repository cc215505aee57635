#pragma once

#include "scoring/run_context.h"

namespace kq {

// Starts from the full-attendance score and, for late arrivals, early departures and missed
// punches in turn, lets the server evaluate the rules until one holds and applies its amount.
// Ends the run when the server refuses a rule, evaluation or amount statement.
PhaseEnd apply_score_rules(RunContext& run);

}  // namespace kq
