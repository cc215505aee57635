#include "report/findings_format.h"

#include "data/text_hash.h"

namespace kq::report {
namespace {

enum class Event : uint8_t { holiday_period = 1, walked_day, unscheduled_day, checked_punch, full_score, rule_block };

// A month's run writes some 150 texts (its dates, punch times, expected moments): the table of
// their numbers starts large enough to hold them at most half full.
constexpr std::size_t first_slots = 512;
constexpr std::size_t first_bytes = 4096;

// Reads the findings' fields; a text comes back from where it was first written.
class FindingsReader {
 public:
  FindingsReader(std::string_view in, ToldTexts texts) : in_(in), keep_texts_(texts != ToldTexts::none) {
    if (keep_texts_) seen_.reserve(first_slots / 2);
  }

  // Whether the texts of the events read next are told.
  void tell_texts(bool tell) noexcept { tell_texts_ = tell; }

  template <typename Number>
  Number number() {
    return in_.number<Number>();
  }
  bool flag() { return in_.flag(); }

  // A text of the findings, as FindingsWriter writes it, into `text`.
  void text(std::string& text) {
    const uint32_t code = in_.varint();
    if (!in_.ok()) return;
    if ((code & 1) != 0) {
      if ((code >> 1) >= seen_count_) return in_.fail();
      if (tell_texts_) text.assign(seen_[code >> 1]);
      return;
    }
    const std::string_view found = in_.take(code >> 1);
    if (!in_.ok()) return;
    ++seen_count_;
    if (keep_texts_) seen_.push_back(found);
    if (tell_texts_) text.assign(found);
  }

  bool ok() const noexcept { return in_.ok(); }
  bool done() const noexcept { return in_.done(); }

 private:
  ByteReader in_;
  bool keep_texts_;         // some texts are told: those before them are kept for their numbers
  bool tell_texts_ = false;
  std::size_t seen_count_ = 0;
  std::vector<std::string_view> seen_;  // the texts so far, each once, when kept
};

// Each event is read into the one of its kind that the reading keeps, so that its texts reuse
// their storage from one event to the next; false when a field is not known.

bool read(FindingsReader& in, HolidayPeriod& period) {
  in.text(period.start_text);
  in.text(period.end_text);
  period.day_count = in.number<int32_t>();
  return true;
}

bool read(FindingsReader& in, WalkedDay& day) {
  for (std::string* text : {&day.date_key, &day.shift_id, &day.workdays, &day.shift_content}) in.text(*text);
  day.working_day = in.flag();
  day.holiday = in.flag();
  for (int32_t* value : {&day.expected, &day.actual, &day.missed_added}) *value = in.number<int32_t>();
  return true;
}

struct UnscheduledDay {
  std::string date_key;
};

bool read(FindingsReader& in, UnscheduledDay& day) {
  in.text(day.date_key);
  return true;
}

bool read(FindingsReader& in, CheckedPunch& punch) {
  for (std::string* text : {&punch.walked_category, &punch.shift_id, &punch.punch_category, &punch.punch_time,
                            &punch.remark, &punch.expected_moment}) {
    in.text(*text);
  }
  const auto verdict = in.number<uint8_t>();
  punch.verdict = static_cast<PunchVerdict>(verdict);
  return verdict <= static_cast<uint8_t>(PunchVerdict::not_checked);
}

struct FullScore {
  std::string score;
};

bool read(FindingsReader& in, FullScore& score) {
  in.text(score.score);
  return true;
}

// The selected rule must be one of the block's trials.
bool read(FindingsReader& in, RuleBlock& block) {
  in.text(block.kind);
  block.count = in.number<int32_t>();
  const auto trials = in.number<uint32_t>();
  // Each trial takes at least its text's length and its value: a count beyond what is left is no block.
  std::size_t read = 0;
  for (; in.ok() && read < trials && !in.done(); ++read) {
    if (read == block.trials.size()) block.trials.emplace_back();
    in.text(block.trials[read].condition);
    block.trials[read].value = in.number<int32_t>();
  }
  block.trials.resize(read);
  block.selected = in.number<int32_t>();
  in.text(block.sign);
  in.text(block.amount_expression);
  block.amount = in.number<int32_t>();
  in.text(block.score_before);
  in.text(block.score_after);
  return read == trials && block.selected >= -1 && block.selected < static_cast<int64_t>(trials);
}

void tell(const HolidayPeriod& period, RunObserver& observer) { observer.holiday_period(period); }
void tell(const WalkedDay& day, RunObserver& observer) { observer.walked_day(day); }
void tell(const UnscheduledDay& day, RunObserver& observer) { observer.unscheduled_day(day.date_key); }
void tell(const CheckedPunch& punch, RunObserver& observer) { observer.checked_punch(punch); }
void tell(const FullScore& score, RunObserver& observer) { observer.full_score(score.score); }
void tell(const RuleBlock& block, RunObserver& observer) { observer.rule_block(block); }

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
bool read_and_tell(FindingsReader& in, Found& event, RunObserver& observer) {
  if (!read(in, event) || !in.ok()) return false;
  tell(event, observer);
  return true;
}

}  // namespace

uint32_t ByteReader::varint() {
  uint32_t value = 0;
  for (int shift = 0; ok_ && shift < 32; shift += 7) {
    const auto byte = number<uint8_t>();
    value |= static_cast<uint32_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  ok_ = false;
  return 0;
}

void FindingsWriter::holiday_period(const HolidayPeriod& period) {
  put(out_, static_cast<uint8_t>(Event::holiday_period));
  text(period.start_text);
  text(period.end_text);
  put(out_, period.day_count);
}

void FindingsWriter::walked_day(const WalkedDay& day) {
  put(out_, static_cast<uint8_t>(Event::walked_day));
  text(day.date_key);
  field_text(day.shift_id, last_day_fields_[0]);
  field_text(day.workdays, last_day_fields_[1]);
  field_text(day.shift_content, last_day_fields_[2]);
  put(out_, static_cast<uint8_t>(day.working_day));
  put(out_, static_cast<uint8_t>(day.holiday));
  for (const int32_t value : {day.expected, day.actual, day.missed_added}) put(out_, value);
}

void FindingsWriter::unscheduled_day(std::string_view date_key) {
  put(out_, static_cast<uint8_t>(Event::unscheduled_day));
  text(date_key);
}

void FindingsWriter::checked_punch(const PunchTexts& punch) {
  put(out_, static_cast<uint8_t>(Event::checked_punch));
  for (std::size_t i = 0; i < punch.texts.size(); ++i) {
    if (i == time_field) {
      text(punch.texts[i]);
    } else {
      field_text(punch.texts[i], last_punch_fields_[i]);
    }
  }
  put(out_, punch.verdict);
}

void FindingsWriter::full_score(std::string_view score) {
  put(out_, static_cast<uint8_t>(Event::full_score));
  text(score);
}

void FindingsWriter::rule_block(const RuleBlock& block) {
  put(out_, static_cast<uint8_t>(Event::rule_block));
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

// A new text as its length times two and its bytes; one written before as its number times two
// plus one.
FindingsWriter::Slot FindingsWriter::text(std::string_view value) {
  if (slots_.empty()) {
    slots_.resize(first_slots);
    out_.reserve(first_bytes);
  }
  const auto hash = static_cast<uint32_t>(text_hash(value));
  Slot& slot = slot_of(value, hash);
  if (slot.number != 0) {
    varint(((slot.number - 1) << 1) | 1);
    return slot;
  }
  varint(static_cast<uint32_t>(value.size()) << 1);
  slot = {hash, static_cast<uint32_t>(out_.size()), static_cast<uint32_t>(value.size()), ++texts_};
  out_ += value;
  const Slot written = slot;
  if (2 * std::size_t{texts_} > slots_.size()) grow();
  return written;
}

void FindingsWriter::field_text(std::string_view value, Slot& last) {
  if (last.number != 0 && std::string_view(out_).substr(last.offset, last.size) == value) {
    return varint(((last.number - 1) << 1) | 1);
  }
  last = text(value);
}

FindingsWriter::Slot& FindingsWriter::slot_of(std::string_view value, uint32_t hash) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.number == 0) return slot;
    if (slot.hash == hash && std::string_view(out_).substr(slot.offset, slot.size) == value) return slot;
  }
}

void FindingsWriter::grow() {
  std::vector<Slot> old(2 * slots_.size());
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].number != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void FindingsWriter::varint(uint32_t value) {
  for (; value >= 0x80; value >>= 7) put(out_, static_cast<uint8_t>((value & 0x7f) | 0x80));
  put(out_, static_cast<uint8_t>(value));
}

bool read_findings(std::string_view findings, RunObserver& observer, ToldTexts texts) {
  FindingsReader in(findings, texts);
  ReadEvents events;
  while (in.ok() && !in.done()) {
    bool known = false;
    const auto event = static_cast<Event>(in.number<uint8_t>());
    const bool scores = event == Event::full_score || event == Event::rule_block;
    in.tell_texts(texts == ToldTexts::all || (texts == ToldTexts::scores && scores));
    switch (event) {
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

}  // namespace kq::report
