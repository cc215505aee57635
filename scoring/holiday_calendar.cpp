#include "scoring/holiday_calendar.h"

#include <cstdint>

#include "data/number.h"
#include "data/text.h"
#include "data/text_hash.h"

namespace kq {
namespace {

// Longer lists are searched as they stand: the table would cost more memory than it saves time.
constexpr std::size_t longest_indexed_list = std::size_t{1} << 16;

// Days of a period: the whole part of (end - start in days) + 1; a fraction is dropped.
int32_t holiday_day_count(const std::string& start_text, const std::string& end_text) {
  return whole_part(interval_days(text_to_datetime(end_text), text_to_datetime(start_text)) + 1);
}

void list_period(RunContext& run, const std::string& start_text, const std::string& end_text) {
  const int32_t days = holiday_day_count(start_text, end_text);
  const Datetime start = text_to_datetime(start_text);
  for (int32_t j = 1; j <= days; ++j) run.values.holiday_dates += run.date_key(add_days(start, j - 1));
  run.tell(&RunObserver::holiday_period, HolidayPeriod{start_text, end_text, days});
}

}  // namespace

PhaseEnd read_holiday_calendar(RunContext& run) {
  const std::vector<HolidayRow>* periods = run.reads.holidays();
  if (periods == nullptr) return run.refusal();
  for (const HolidayRow& period : *periods) list_period(run, period.start_text, period.end_text);
  return PhaseEnd::completed;
}

bool HolidayLookup::contains(std::string_view date_key) {
  if (date_key.empty() || date_key.size() > dates_.size()) return false;
  if (dates_.size() > longest_indexed_list) return find_text(dates_, date_key) != -1;
  if (date_key.size() != indexed_length_) index_pieces(date_key.size());
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(text_hash(date_key)) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if (dates_.substr(slots_[slot] - 1, date_key.size()) == date_key) return true;
  }
  return false;
}

// Every piece of `length` bytes that starts on a character boundary, in a table of twice as many
// slots as there are pieces at most, probed linearly.
void HolidayLookup::index_pieces(std::size_t length) {
  std::size_t slot_count = 1;
  while (slot_count < 2 * (dates_.size() - length + 1)) slot_count *= 2;
  slots_.assign(slot_count, 0);
  const std::size_t mask = slot_count - 1;
  for (std::size_t start = 0; start + length <= dates_.size(); start += gbk_char_length(dates_, start)) {
    std::size_t slot = static_cast<std::size_t>(text_hash(dates_.substr(start, length))) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = start + 1;
  }
  indexed_length_ = length;
}

}  // namespace kq
