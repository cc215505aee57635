#include "host/kq035/answer.h"

namespace kq::tool {

int exit_code(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::score: return 0;
    case AnswerKind::exempt: return 3;
    case AnswerKind::unscheduled: return 4;
    case AnswerKind::empty: return 5;
    case AnswerKind::failed: return 1;
  }
  return 1;
}

const char* explanation(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::score: return "";
    case AnswerKind::exempt: return "the employee is exempt from clocking: no score";
    case AnswerKind::unscheduled: return "a day of the period has no shift: no score";
    case AnswerKind::empty: return "no score: the server refused a statement or the connection was lost";
    case AnswerKind::failed: return "no answer: the tool could not score the employee";
  }
  return "";
}

}  // namespace kq::tool
