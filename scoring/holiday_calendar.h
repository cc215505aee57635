#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "scoring/run_context.h"

namespace kq {

// Reads every holiday period and appends the date keys of its days to the holiday date list.
// Ends the run when the server refuses the holiday statement.
PhaseEnd read_holiday_calendar(RunContext& run);

// The holiday date list of a run, asked whether a day's key occurs in it as find_text finds it
// (at a GBK character boundary). The walk asks for every day of the period, so the list's pieces
// of the key's length are hashed once into a table rather than the list searched for each day.
class HolidayLookup {
 public:
  // `dates` must outlive the lookup and stay unchanged.
  explicit HolidayLookup(std::string_view dates) : dates_(dates) {}

  bool contains(std::string_view date_key);

 private:
  void index_pieces(std::size_t length);

  std::string_view dates_;
  std::size_t indexed_length_ = 0;
  std::vector<std::size_t> slots_;  // 1 + the start of a piece; 0 for a free slot
};

}  // namespace kq
