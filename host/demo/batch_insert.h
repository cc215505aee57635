// Rows of one table gathered into multi-row INSERT statements, each kept under a size limit,
// handed to the caller's statement runner as they fill.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kq::demo {

using Execute = std::function<void(std::string_view)>;

class BatchInsert {
 public:
  // `head` is "INSERT INTO table (columns) VALUES ".
  BatchInsert(std::string head, const Execute& execute, std::size_t limit = 500 * 1024);

  // Appends one row given as its "(...)" text.
  void row(std::string_view values);

  // Runs the statement of the rows still gathered.
  void finish();

 private:
  std::string head_;
  const Execute& execute_;
  std::size_t limit_;
  std::string statement_;
  std::size_t rows_ = 0;
};

}  // namespace kq::demo
