#include "report/answer_kind.h"

#include "report/legend.h"

namespace kq::report {

AnswerKind classify_answer(std::string_view utf8_answer) {
  if (utf8_answer == "免签人员") return AnswerKind::exempt;
  if (utf8_answer == "未排班") return AnswerKind::unscheduled;
  if (utf8_answer.empty()) return AnswerKind::empty;
  return AnswerKind::score;
}

const char* kind_word(AnswerKind kind) { return answer_look(kind).word; }

}  // namespace kq::report
