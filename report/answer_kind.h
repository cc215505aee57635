// What the scoring routine's answer says: a score, or one of its three other answers; and
// "failed" when the tool could not get an answer at all.
#pragma once

#include <string_view>

namespace kq::report {

enum class AnswerKind { score, exempt, unscheduled, empty, failed };

// Of an answer converted to UTF-8.
AnswerKind classify_answer(std::string_view utf8_answer);

// score, exempt, unscheduled, empty or failed.
const char* kind_word(AnswerKind kind);

}  // namespace kq::report
