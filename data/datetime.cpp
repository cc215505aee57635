#include "data/datetime.h"

#include <cmath>
#include <cstdio>

namespace kq {
namespace {

constexpr int64_t seconds_per_day = 86400;

// A datetime as a calendar day number (0 = 1899-12-30) and a second of that day.
struct DaySecond {
  int64_t day = 0;
  int64_t second = 0;
  int64_t total_seconds() const noexcept { return day * seconds_per_day + second; }
};

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) noexcept {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, CivilTime& out) noexcept {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  out.year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
  out.month = static_cast<int32_t>(m);
  out.day = static_cast<int32_t>(d);
}

const int64_t ole_epoch = days_from_civil(1899, 12, 30);
const int64_t first_day = days_from_civil(100, 1, 1) - ole_epoch;
const int64_t last_day = days_from_civil(9999, 12, 31) - ole_epoch;

DaySecond split(Datetime value) noexcept {
  if (!std::isfinite(value) || value < static_cast<double>(first_day) - 1 ||
      value > static_cast<double>(last_day) + 1) {
    return {};
  }
  DaySecond split{static_cast<int64_t>(std::trunc(value)), 0};
  split.second = std::llround(std::fabs(value - static_cast<double>(split.day)) * seconds_per_day);
  if (split.second >= seconds_per_day) {
    split.second -= seconds_per_day;
    split.day += 1;
  }
  if (split.day < first_day || split.day > last_day) return {};
  return split;
}

Datetime join(DaySecond parts) noexcept {
  if (parts.day < first_day || parts.day > last_day) return 0.0;
  const double day = static_cast<double>(parts.day);
  const double fraction = static_cast<double>(parts.second) / seconds_per_day;
  return parts.day >= 0 ? day + fraction : day - fraction;
}

bool is_leap(int32_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t days_in_month(int32_t year, int32_t month) noexcept {
  static constexpr int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

}  // namespace

CivilTime to_civil(Datetime value) noexcept {
  const DaySecond parts = split(value);
  CivilTime fields;
  civil_from_days(parts.day + ole_epoch, fields);
  fields.hour = static_cast<int32_t>(parts.second / 3600);
  fields.minute = static_cast<int32_t>(parts.second / 60 % 60);
  fields.second = static_cast<int32_t>(parts.second % 60);
  return fields;
}

std::optional<int32_t> civil_day_number(int32_t year, int32_t month, int32_t day) noexcept {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
    return std::nullopt;
  }
  return static_cast<int32_t>(days_from_civil(year, month, day) - ole_epoch);
}

std::optional<Datetime> from_civil(const CivilTime& f) noexcept {
  const std::optional<int32_t> day = civil_day_number(f.year, f.month, f.day);
  if (!day || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59) {
    return std::nullopt;
  }
  return join({*day, int64_t{f.hour} * 3600 + int64_t{f.minute} * 60 + f.second});
}

int32_t year_of(Datetime value) noexcept { return to_civil(value).year; }
int32_t month_of(Datetime value) noexcept { return to_civil(value).month; }
int32_t day_of(Datetime value) noexcept { return to_civil(value).day; }

int32_t weekday_number(Datetime value) noexcept {
  // 1899-12-30, day 0, was a Saturday.
  const int64_t day = split(value).day;
  return static_cast<int32_t>(((day + 6) % 7 + 7) % 7 + 1);
}

Datetime add_days(Datetime value, int32_t days) noexcept {
  DaySecond parts = split(value);
  parts.day += days;
  return join(parts);
}

double interval_days(Datetime first, Datetime second) noexcept {
  return static_cast<double>(split(first).total_seconds() - split(second).total_seconds()) /
         seconds_per_day;
}

double interval_minutes(Datetime first, Datetime second) noexcept {
  return static_cast<double>(split(first).total_seconds() - split(second).total_seconds()) / 60;
}

int32_t calendar_dates_between(Datetime first, Datetime last) noexcept {
  const int64_t count = split(last).day - split(first).day + 1;
  return count > 0 ? static_cast<int32_t>(count) : 0;
}

std::string datetime_to_text(Datetime value) {
  const CivilTime f = to_civil(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

namespace {

// A cursor over a text being parsed.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const noexcept { return pos_ == text_.size(); }

  // Reads 1 to max_digits decimal digits.
  bool number(int32_t& out, std::size_t max_digits) noexcept {
    std::size_t digits = 0;
    int32_t value = 0;
    while (pos_ < text_.size() && digits < max_digits && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
      ++digits;
    }
    if (digits == 0) return false;
    out = value;
    return true;
  }

  bool literal(std::string_view expected) noexcept {
    if (text_.substr(pos_, expected.size()) != expected) return false;
    pos_ += expected.size();
    return true;
  }

  // Reads an optional fraction of a second, which is ignored.
  void skip_fraction() noexcept {
    if (!literal(".")) return;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
  }

  bool next_is_digit() const noexcept {
    return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
  }

  // Reads a number followed by `unit` when the text holds one here; false leaves the cursor.
  bool unit_part(int32_t& out, std::string_view unit) noexcept {
    const std::size_t start = pos_;
    int32_t value = 0;
    if (number(value, 4) && literal(unit)) {
      out = value;
      return true;
    }
    pos_ = start;
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" in ASCII digits, the shapes of date keys and of nearly every
// punch time, read digit by digit; parse_dashed reads such a text into the same fields.
bool parse_plain(std::string_view text, CivilTime& f) noexcept {
  constexpr std::string_view shape = "0000-00-00 00:00:00";
  if (text.size() != shape.size() && text.size() != 10) return false;
  int32_t fields[6] = {0, 0, 0, 0, 0, 0};
  std::size_t field = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (shape[i] != '0') {
      if (text[i] != shape[i]) return false;
      ++field;
    } else if (text[i] >= '0' && text[i] <= '9') {
      fields[field] = fields[field] * 10 + (text[i] - '0');
    } else {
      return false;
    }
  }
  f = CivilTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  return true;
}

bool parse_dashed(std::string_view text, CivilTime& f) noexcept {
  Reader in(text);
  const std::string_view separator = text.find('/') != std::string_view::npos ? "/" : "-";
  if (!in.number(f.year, 4) || !in.literal(separator) || !in.number(f.month, 2) ||
      !in.literal(separator) || !in.number(f.day, 2)) {
    return false;
  }
  if (in.at_end()) return true;
  if (!(in.literal(" ") || in.literal("T")) || !in.number(f.hour, 2) || !in.literal(":") ||
      !in.number(f.minute, 2)) {
    return false;
  }
  if (in.literal(":") && !in.number(f.second, 2)) return false;
  in.skip_fraction();
  return in.at_end();
}

// The optional "H时", "M分", "S秒" parts, in that order, up to the end of the text.
bool read_chinese_time(Reader& in, CivilTime& f) noexcept {
  in.unit_part(f.hour, "时");
  in.unit_part(f.minute, "分");
  in.unit_part(f.second, "秒");
  return in.at_end();
}

bool parse_chinese(std::string_view text, CivilTime& f) noexcept {
  Reader in(text);
  if (!in.unit_part(f.year, "年") || !in.unit_part(f.month, "月") || !in.unit_part(f.day, "日")) {
    return false;
  }
  return read_chinese_time(in, f);
}

}  // namespace

std::optional<Datetime> parse_datetime(std::string_view text) noexcept {
  CivilTime fields{0, 0, 0, 0, 0, 0};
  if (parse_plain(text, fields)) return from_civil(fields);
  if (!parse_dashed(text, fields)) {
    fields = CivilTime{0, 0, 0, 0, 0, 0};
    if (!parse_chinese(text, fields)) return std::nullopt;
  }
  return from_civil(fields);
}

std::optional<Datetime> at_chinese_time(Datetime day, std::string_view time) noexcept {
  return at_chinese_time(to_civil(day), time);
}

std::optional<Datetime> at_chinese_time(const CivilTime& date, std::string_view time) noexcept {
  CivilTime fields{date.year, date.month, date.day, 0, 0, 0};
  Reader in(time);
  if (!read_chinese_time(in, fields)) return std::nullopt;
  return from_civil(fields);
}

Datetime text_to_datetime(std::string_view text) noexcept { return parse_datetime(text).value_or(0.0); }

}  // namespace kq
