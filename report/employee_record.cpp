#include "report/employee_record.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "data/text_encoding.h"

namespace kq::report {
namespace {

// Numbers in the machine's own byte order: a record never leaves the machine that wrote it.
template <typename Number>
  requires std::is_arithmetic_v<Number>
void put(std::string& out, Number value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void put(std::string& out, std::string_view text) {
  put(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Reads fields off the front of a record; once a field is cut short every later one fails too.
class Reader {
 public:
  // `keep_texts` false: the findings' texts are checked but come back empty, for a reading that
  // only asks whether the findings read back.
  explicit Reader(std::string_view in, bool keep_texts = true) : in_(in), keep_texts_(keep_texts) {}

  template <typename Number>
  Number number() {
    Number value{};
    const std::string_view bytes = take(sizeof value);
    if (ok_) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
  }

  std::string_view view() { return take(number<uint32_t>()); }
  std::string text() { return std::string(view()); }
  bool flag() { return number<uint8_t>() != 0; }

  // A text of the findings, as FindingsWriter::text writes it, into `text`.
  void found_text(std::string& text) {
    const uint32_t code = varint();
    std::string_view found;
    if ((code & 1) != 0) {
      ok_ = ok_ && (code >> 1) < seen_.size();
      if (ok_) found = seen_[code >> 1];
    } else {
      found = take(code >> 1);
      if (ok_) seen_.push_back(found);
    }
    text.assign(keep_texts_ ? found : std::string_view());
  }

  bool ok() const noexcept { return ok_; }
  bool done() const noexcept { return in_.empty(); }
  std::string_view rest() const noexcept { return in_; }

 private:
  // Seven bits a byte, the lowest first; the high bit says another byte follows.
  uint32_t varint() {
    uint32_t value = 0;
    for (int shift = 0; ok_ && shift < 32; shift += 7) {
      const auto byte = number<uint8_t>();
      value |= static_cast<uint32_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    ok_ = false;
    return 0;
  }

  std::string_view take(std::size_t bytes) {
    ok_ = ok_ && bytes <= in_.size();
    if (!ok_) return {};
    const std::string_view taken = in_.substr(0, bytes);
    in_.remove_prefix(bytes);
    return taken;
  }

  std::string_view in_;
  bool keep_texts_;
  bool ok_ = true;
  std::vector<std::string_view> seen_;  // the findings' texts so far, each once
};

enum class Event : uint8_t { holiday_period = 1, walked_day, unscheduled_day, checked_punch, full_score, rule_block };

// Appends each event of a run as it is told: a tag, then its fields. A run repeats its texts
// (a shift's id and content every day, a category every punch): each text is written once, and
// again as the number of its first time.
class FindingsWriter : public RunObserver {
 public:
  explicit FindingsWriter(std::string& out) : out_(out) {}

  void holiday_period(const HolidayPeriod& period) override {
    tag(Event::holiday_period);
    text(period.start_text);
    text(period.end_text);
    put(out_, period.day_count);
  }
  void walked_day(const WalkedDay& day) override {
    tag(Event::walked_day);
    for (const std::string* field : {&day.date_key, &day.shift_id, &day.workdays, &day.shift_content}) text(*field);
    put(out_, static_cast<uint8_t>(day.working_day));
    put(out_, static_cast<uint8_t>(day.holiday));
    for (const int32_t value : {day.expected, day.actual, day.missed_added}) put(out_, value);
  }
  void unscheduled_day(const std::string& date_key) override {
    tag(Event::unscheduled_day);
    text(date_key);
  }
  void checked_punch(const CheckedPunch& punch) override {
    tag(Event::checked_punch);
    for (const std::string* field : {&punch.walked_category, &punch.shift_id, &punch.punch_category, &punch.punch_time,
                                     &punch.remark, &punch.expected_moment}) {
      text(*field);
    }
    put(out_, static_cast<uint8_t>(punch.verdict));
  }
  void full_score(const std::string& score) override {
    tag(Event::full_score);
    text(score);
  }
  void rule_block(const RuleBlock& block) override {
    tag(Event::rule_block);
    text(block.kind);
    put(out_, block.count);
    put(out_, static_cast<uint32_t>(block.trials.size()));
    for (const RuleTrial& trial : block.trials) {
      text(trial.condition);
      put(out_, trial.value);
    }
    put(out_, static_cast<int32_t>(block.selected));
    text(block.sign);
    text(block.amount_expression);
    put(out_, block.amount);
    text(block.score_before);
    text(block.score_after);
  }

 private:
  void tag(Event event) { put(out_, static_cast<uint8_t>(event)); }

  // A new text as its length times two and its bytes; one written before as its number times
  // two plus one. The texts are the run's own, which outlive the writer.
  void text(const std::string& value) {
    const auto [seen, added] = numbers_.try_emplace(value, static_cast<uint32_t>(numbers_.size()));
    if (!added) return varint((seen->second << 1) | 1);
    varint(static_cast<uint32_t>(value.size()) << 1);
    out_ += value;
  }

  void varint(uint32_t value) {
    for (; value >= 0x80; value >>= 7) put(out_, static_cast<uint8_t>((value & 0x7f) | 0x80));
    put(out_, static_cast<uint8_t>(value));
  }

  std::string& out_;
  std::unordered_map<std::string_view, uint32_t> numbers_;
};

// Each event is read into the one of its kind that the reading keeps, so that its texts reuse
// their storage from one event to the next; false when a field is not known.

bool read(Reader& in, HolidayPeriod& period) {
  in.found_text(period.start_text);
  in.found_text(period.end_text);
  period.day_count = in.number<int32_t>();
  return true;
}

bool read(Reader& in, WalkedDay& day) {
  for (std::string* text : {&day.date_key, &day.shift_id, &day.workdays, &day.shift_content}) in.found_text(*text);
  day.working_day = in.flag();
  day.holiday = in.flag();
  for (int32_t* value : {&day.expected, &day.actual, &day.missed_added}) *value = in.number<int32_t>();
  return true;
}

bool read(Reader& in, UnscheduledDay& day) {
  in.found_text(day.date_key);
  return true;
}

bool read(Reader& in, CheckedPunch& punch) {
  for (std::string* text : {&punch.walked_category, &punch.shift_id, &punch.punch_category, &punch.punch_time,
                            &punch.remark, &punch.expected_moment}) {
    in.found_text(*text);
  }
  const auto verdict = in.number<uint8_t>();
  punch.verdict = static_cast<PunchVerdict>(verdict);
  return verdict <= static_cast<uint8_t>(PunchVerdict::not_checked);
}

bool read(Reader& in, FullScore& score) {
  in.found_text(score.score);
  return true;
}

// The selected rule must be one of the block's trials.
bool read(Reader& in, RuleBlock& block) {
  in.found_text(block.kind);
  block.count = in.number<int32_t>();
  const auto trials = in.number<uint32_t>();
  // Each trial takes at least its text's length and its value: a count beyond what is left is no block.
  std::size_t read = 0;
  for (; in.ok() && read < trials && !in.done(); ++read) {
    if (read == block.trials.size()) block.trials.emplace_back();
    in.found_text(block.trials[read].condition);
    block.trials[read].value = in.number<int32_t>();
  }
  block.trials.resize(read);
  block.selected = in.number<int32_t>();
  in.found_text(block.sign);
  in.found_text(block.amount_expression);
  block.amount = in.number<int32_t>();
  in.found_text(block.score_before);
  in.found_text(block.score_after);
  return read == trials && block.selected >= -1 && block.selected < static_cast<int64_t>(trials);
}

// One event of each kind, as the last one read.
struct ReadEvents {
  HolidayPeriod holiday_period;
  WalkedDay walked_day;
  UnscheduledDay unscheduled_day;
  CheckedPunch checked_punch;
  FullScore full_score;
  RuleBlock rule_block;
};

// Reads the event into its kind's place and tells it; false when it does not read back.
template <typename Found>
bool read_and_tell(Reader& in, Found& event, RunObserver& observer) {
  if (!read(in, event) || !in.ok()) return false;
  tell(event, observer);
  return true;
}

// Tells each event to `observer` until the findings end; false when they do not read back.
bool read_findings(std::string_view findings, RunObserver& observer, bool keep_texts = true) {
  Reader in(findings, keep_texts);
  ReadEvents events;
  while (in.ok() && !in.done()) {
    bool known = false;
    switch (static_cast<Event>(in.number<uint8_t>())) {
      case Event::holiday_period: known = read_and_tell(in, events.holiday_period, observer); break;
      case Event::walked_day: known = read_and_tell(in, events.walked_day, observer); break;
      case Event::unscheduled_day: known = read_and_tell(in, events.unscheduled_day, observer); break;
      case Event::checked_punch: known = read_and_tell(in, events.checked_punch, observer); break;
      case Event::full_score: known = read_and_tell(in, events.full_score, observer); break;
      case Event::rule_block: known = read_and_tell(in, events.rule_block, observer); break;
    }
    if (!known) return false;
  }
  return in.ok();
}

void append_body(std::string& records, const std::string& body) {
  put(records, std::string_view(body));
}

}  // namespace

void append_record(std::string& records, std::string_view employee, const EmployeeScore& score) {
  if (!score.ok) return append_failed_record(records, employee, to_utf8(score.failure));
  std::string body;
  put(body, employee);
  put(body, uint8_t{1});
  put(body, std::string_view(score.answer));
  FindingsWriter writer(body);
  score.findings.replay(writer);
  append_body(records, body);
}

void append_failed_record(std::string& records, std::string_view employee, std::string_view failure) {
  std::string body;
  put(body, employee);
  put(body, uint8_t{0});
  put(body, failure);
  append_body(records, body);
}

std::optional<EmployeeRecord> take_kept_record(std::string_view& records) {
  Reader whole(records);
  const std::string_view body = whole.view();
  if (!whole.ok()) return std::nullopt;
  Reader in(body);
  EmployeeRecord record;
  record.employee = in.view();
  record.scored = in.flag();
  (record.scored ? record.answer : record.failure) = in.view();
  record.findings = in.rest();
  if (!in.ok()) return std::nullopt;
  record.bytes = records.substr(0, records.size() - whole.rest().size());
  records = whole.rest();
  return record;
}

std::optional<EmployeeRecord> take_record(std::string_view& records) {
  std::string_view rest = records;
  const std::optional<EmployeeRecord> record = take_kept_record(rest);
  RunObserver ignored;
  if (!record || !read_findings(record->findings, ignored, false)) return std::nullopt;
  records = rest;
  return record;
}

void replay_findings(std::string_view findings, RunObserver& observer) { read_findings(findings, observer); }

}  // namespace kq::report
