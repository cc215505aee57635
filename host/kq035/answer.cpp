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

}  // namespace kq::tool
