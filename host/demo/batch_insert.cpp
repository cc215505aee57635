#include "host/demo/batch_insert.h"

namespace kq::demo {

BatchInsert::BatchInsert(std::string head, const Execute& execute, std::size_t limit)
    : head_(std::move(head)), execute_(execute), limit_(limit) {
  statement_.reserve(limit_ + 1024);
  statement_ = head_;
}

// A row that would push the statement over the limit starts the next statement.
void BatchInsert::row(std::string_view values) {
  if (rows_ != 0 && statement_.size() + 1 + values.size() > limit_) finish();
  if (rows_ != 0) statement_ += ',';
  statement_ += values;
  ++rows_;
}

void BatchInsert::finish() {
  if (rows_ != 0) execute_(statement_);
  statement_ = head_;
  rows_ = 0;
}

}  // namespace kq::demo
