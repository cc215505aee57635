// How a child run of `kq035 month` hands a month to kq035 serve, on its stdout: what it warns of
// before it starts (a period without punches), the number of employees once they are listed,
// each employee's row in the report's order as soon as it is done (its line of the month's JSON
// and its line of the month's CSV, as `kq035 month --format json|csv` prints them), then an end
// mark once the month is whole. Each piece is a frame: a kind byte, the length of what follows,
// and that many bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kq::tool {

// The frames of the stream: the number of employees, one employee's row, the end mark, a warning.
std::string total_frame(std::size_t total);
void append_row_frame(std::string& frames, std::string_view json_line, std::string_view csv_line);
std::string end_frame();
std::string warning_frame(std::string_view warning);

// Reads the frames of a child's output as its bytes come, in pieces of any size.
class RowStreamReader {
 public:
  struct Handlers {
    std::function<void(std::size_t total)> employees_listed;
    std::function<void(std::string_view json_line, std::string_view csv_line)> employee_done;
    std::function<void(std::string_view warning)> warned;
  };
  explicit RowStreamReader(Handlers handlers) : handlers_(std::move(handlers)) {}

  void take(std::string_view bytes);
  // The end mark came, after nothing but whole frames.
  bool ended() const noexcept { return ended_ && pending_.empty() && !broken_; }

 private:
  std::size_t whole_frames(std::string_view bytes);
  void complete_pending(std::string_view& bytes);
  void frame(char kind, std::string_view payload);

  Handlers handlers_;
  std::string pending_;  // the start of a frame that the next bytes complete
  bool ended_ = false, broken_ = false;
};

}  // namespace kq::tool
