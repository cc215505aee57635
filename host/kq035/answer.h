// What the scoring routine's answer means: a score, or one of its three other answers, each
// with its status word, its exit code and a line that explains it.
#pragma once

#include <string>

namespace kq::tool {

enum class AnswerKind { score, exempt, unscheduled, empty };

// Of an answer converted to UTF-8.
AnswerKind classify_answer(const std::string& utf8_answer);

const char* status_word(AnswerKind kind);
int exit_code(AnswerKind kind);
// Empty for a score.
const char* explanation(AnswerKind kind);

}  // namespace kq::tool
