#include "host/kq035/answer.h"

namespace kq::tool {

AnswerKind classify_answer(const std::string& utf8_answer) {
  if (utf8_answer == "免签人员") return AnswerKind::exempt;
  if (utf8_answer == "未排班") return AnswerKind::unscheduled;
  if (utf8_answer.empty()) return AnswerKind::empty;
  return AnswerKind::score;
}

const char* status_word(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::score: return "score";
    case AnswerKind::exempt: return "exempt";
    case AnswerKind::unscheduled: return "unscheduled";
    case AnswerKind::empty: return "empty";
  }
  return "";
}

int exit_code(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::score: return 0;
    case AnswerKind::exempt: return 3;
    case AnswerKind::unscheduled: return 4;
    case AnswerKind::empty: return 5;
  }
  return 1;
}

const char* explanation(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::score: return "";
    case AnswerKind::exempt: return "the employee is exempt from clocking: no score";
    case AnswerKind::unscheduled: return "a day of the period has no shift: no score";
    case AnswerKind::empty: return "no score: the server refused a statement or the connection was lost";
  }
  return "";
}

}  // namespace kq::tool
