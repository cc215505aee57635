// What the scoring routine's answer means for the tool: its status word, its exit code and a
// line that explains it.
#pragma once

#include <string>

#include "report/answer_kind.h"

namespace kq::tool {

using report::AnswerKind;
using report::classify_answer;

int exit_code(AnswerKind kind);
// Empty for a score.
const char* explanation(AnswerKind kind);

}  // namespace kq::tool
