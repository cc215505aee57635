#pragma once

#include <cstdint>
#include <string>

#include "data/datetime.h"
#include "scoring/run_context.h"
#include "scoring/run_observer.h"
#include "scoring/run_reads.h"

namespace kq {

// The body of 外部接口_统计考勤分数: one employee's attendance score over a period. Answers the
// score text, "免签人员" for an exempt employee, "未排班" for a day without a shift, and "" when the
// server refused a statement, the connection was lost, or the common-service library or one of
// its lookups cannot be found. The callers that are the module's
// routines record the operator id as the current operator id before the run.
std::string score_attendance(int32_t handle, const std::string& employee, const std::string& operator_id,
                             Datetime period_start, Datetime period_end, RunObserver* observer = nullptr);

// The phases of a run on any reads, without the run's first report and the recording of the
// operator: the same answers, with the data read by `reads`.
std::string score_with(RunReads& reads, const RunInputs& inputs, RunObserver* observer);

}  // namespace kq
