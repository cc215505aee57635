// What the scoring routine's answer means for the tool: its exit code; its word and the line that
// explains it come from the legend (report/legend.h).
#pragma once

#include "report/answer_kind.h"
#include "report/legend.h"

namespace kq::tool {

using report::AnswerKind;
using report::classify_answer;

int exit_code(AnswerKind kind);

}  // namespace kq::tool
