/*
 * Judges answers by their form and ends the process at the first that does not fit. The checks for
 * single routines first turn the pointer into text, which rules out null, then test its shape. The
 * dispatcher check works out from the service name and item count whether a text is due, then
 * applies the rule for that service.
 */
#include "tests/fuzz/answer_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tests/fuzz/dispatched_services.h"

namespace kq::fuzz {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits only, of a number from low to high.
bool is_number_between(std::string_view digits, int low, int high) {
  // The digit test comes first because from_chars alone would accept a minus sign or stop early at
  // "1x"; a number too large for int sets ec and is refused.
  int value = 0;
  return all_digits(digits) &&
         std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc{} && value >= low &&
         value <= high;
}

// An optional "-", digits, and optionally "." and digits.
bool is_plain_decimal(std::string_view text) {
  // "-12.50" passes, while "-", ".5" and "5." fail, since digits are needed on both sides of a
  // point.
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const std::size_t point = text.find('.');
  if (!all_digits(text.substr(0, point))) return false;
  return point == std::string_view::npos || all_digits(text.substr(point + 1));
}

// Far beyond the day numbers of the years 100 to 9999 (about -657000 to 2958000).
constexpr double far_outside_the_calendar = 1e7;

}  // namespace

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "kq035 fuzz check failed: %s\n", what);
  std::abort();
}

std::string_view answered_text(const char* answer, const char* routine) {
  if (answer == nullptr) {
    std::fprintf(stderr, "kq035 fuzz check failed: the %s answered a null pointer\n", routine);
    std::abort();
  }
  return answer;
}

bool is_date_key(std::string_view text) {
  // The last six characters are "-MM-DD", so these lengths leave a year of three or four digits:
  // "2007-01-05" splits into "2007" and "-01-05". The bound also keeps size() - 6 from wrapping.
  if (text.size() < 9 || text.size() > 10) return false;
  const std::string_view year = text.substr(0, text.size() - 6);
  const std::string_view rest = text.substr(text.size() - 6);
  return year.front() != '0' && is_number_between(year, 100, 9999) && rest[0] == '-' && rest[3] == '-' &&
         is_number_between(rest.substr(1, 2), 1, 12) && is_number_between(rest.substr(4, 2), 1, 31);
}

void check_date_key(const char* answer, double datetime) {
  const std::string_view key = answered_text(answer, "date key");
  require(is_date_key(key), "a date key is year-MM-DD");
  // NaN compares false with everything, so it needs the isfinite test. A finite value outside the
  // calendar but within the limit, such as 5e6, is checked for form only.
  if (!std::isfinite(datetime) || std::fabs(datetime) > far_outside_the_calendar) {
    require(key == "1899-12-30", "a datetime outside the calendar is taken as day 0");
  }
}

void check_score(const char* answer) {
  const std::string_view score = answered_text(answer, "scoring run");
  require(score.empty() || score == "免签人员" || score == "未排班" || is_plain_decimal(score),
          "a scoring run answers a fixed answer or a plain decimal score");
}

void check_dispatcher_answer(const char* answer, const char* service, const TextList& items) {
  const std::optional<DispatchedService> chosen = dispatched_service(service);
  // The service must be known before its item count can be read.
  if (!chosen || items.size() < chosen->items_needed) {
    require(answer == nullptr, "the dispatcher answers no text when no service runs");
    return;
  }
  const std::string_view text = answered_text(answer, "dispatcher");
  switch (chosen->service) {
    case Service::score: check_score(answer); break;
    case Service::exemption: require(text == "真" || text == "假", "an exemption is answered 真 or 假"); break;
    case Service::date_key: require(is_date_key(text), "a date key is year-MM-DD"); break;
    case Service::version_info:
    case Service::interface_info: require(!text.empty(), "a self-description text is not empty"); break;
  }
}

}  // namespace kq::fuzz
