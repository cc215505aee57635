// What a scoring run found, as the bytes an employee's record holds: each event a tag and its
// fields, in the order the run told them. A run repeats its texts (a shift's id and content every
// day, a category every punch): each text is written once, and again as the number of its first
// time. Written as the run goes, read back event by event; far cheaper than JSON both ways.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "scoring/run_observer.h"

namespace kq::report {

// Numbers in the machine's own byte order: a record never leaves the machine that wrote it.
template <typename Number>
  requires std::is_arithmetic_v<Number>
void put(std::string& out, Number value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A text as its length and its bytes.
inline void put(std::string& out, std::string_view text) {
  put(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Reads fields off the front of bytes; once a field is cut short every later one fails too.
class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}

  template <typename Number>
  Number number() {
    Number value{};
    const std::string_view bytes = take(sizeof value);
    if (ok_) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
  }
  std::string_view view() { return take(number<uint32_t>()); }
  bool flag() { return number<uint8_t>() != 0; }

  // Seven bits a byte, the lowest first; the high bit says another byte follows.
  uint32_t varint();

  std::string_view take(std::size_t bytes) {
    ok_ = ok_ && bytes <= in_.size();
    if (!ok_) return {};
    const std::string_view taken = in_.substr(0, bytes);
    in_.remove_prefix(bytes);
    return taken;
  }
  void fail() noexcept { ok_ = false; }

  bool ok() const noexcept { return ok_; }
  bool done() const noexcept { return in_.empty(); }
  std::string_view rest() const noexcept { return in_; }

 private:
  std::string_view in_;
  bool ok_ = true;
};

// The fields of a checked punch, in the order they are written, and its verdict.
struct PunchTexts {
  std::array<std::string_view, 6> texts;  // walked category, shift, category, time, remark, expected moment
  uint8_t verdict = 0;
};
constexpr std::size_t time_field = 3;  // of PunchTexts::texts

// Appends each event, as it is told, to bytes of its own.
class FindingsWriter {
 public:
  void holiday_period(const HolidayPeriod& period);
  void walked_day(const WalkedDay& day);
  void unscheduled_day(std::string_view date_key);
  void checked_punch(const PunchTexts& punch);
  void full_score(std::string_view score);
  void rule_block(const RuleBlock& block);

  const std::string& bytes() const noexcept { return out_; }

 private:
  // A text written before: its hash, where its bytes are in out_, and its number plus one (0: a
  // slot that holds none).
  struct Slot {
    uint32_t hash = 0, offset = 0, size = 0, number = 0;
  };
  // Writes the text; what the table holds of it.
  Slot text(std::string_view value);
  // The same for a field that mostly repeats its text of the event before (a day's shift, a
  // punch's category): compared with `last`, that text, first.
  void field_text(std::string_view value, Slot& last);
  void varint(uint32_t value);
  // The slot of the text, or the empty one where it goes.
  Slot& slot_of(std::string_view value, uint32_t hash);
  void grow();

  std::string out_;
  std::vector<Slot> slots_;  // the texts written so far, by hash; open addressing, at most half full
  uint32_t texts_ = 0;
  std::array<Slot, 3> last_day_fields_{};  // shift, workdays, shift content
  std::array<Slot, 6> last_punch_fields_{};
};

// Which texts a reading tells; the others it checks but tells empty.
enum class ToldTexts {
  all,
  scores,  // those of the full score and the rule blocks, which are all that a sheet's counts need
  none,    // for a reading that only asks whether the findings read back
};

// Tells each event of `findings` to `observer` until they end; false when they do not read back.
bool read_findings(std::string_view findings, RunObserver& observer, ToldTexts texts = ToldTexts::all);

}  // namespace kq::report
