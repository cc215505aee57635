// The punches a clerk looks at first, found from what a scoring run told its observer: each
// punch missing on a counted day named by the shift's entry that no punch of the day answers
// (its category, remark and moment), and each punch judged late or early with how far off it was.
// The explanation and the month sheet find them the same way; their JSON and their words for
// people are here too, so that every output says the same.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/employee_record.h"
#include "report/month_sheet.h"
#include "scoring/run_observer.h"

namespace kq::report {

class Phrases;

class PunchesThatMatter : public RunObserver {
 public:
  // The remark of a category (GBK) that no punch of the run had, in its visible form.
  using RemarkLookup = std::function<std::optional<std::string>(const std::string& category)>;

  // `every_punch`: keeps the punches on time and those not checked too, for every_punch(); else
  // only the late and early ones are kept, which is all that found() lists.
  explicit PunchesThatMatter(bool every_punch = false) : every_punch_(every_punch) {}

  void walked_day(const WalkedDay& day) override;
  void checked_punch(const CheckedPunch& punch) override;

  // The punches, day by day: a day's missing ones in the shift's order, then its late and early
  // ones by time. Once the run's findings have all been told.
  std::vector<SheetPunch> found(const RemarkLookup& remark_of = {}) const;
  // Every punch checked, with its verdict, and the missing ones, in the same order; when made
  // with `every_punch`.
  std::vector<SheetPunch> every_punch() const;

 private:
  struct CountedDay {
    std::string date, shift_content;  // date visible, content GBK
    int32_t missed = 0;
  };
  bool every_punch_;
  std::vector<CountedDay> days_missing_;
  std::vector<std::pair<std::string, std::string>> punched_;  // date and category (GBK) of every punch checked
  std::map<std::string, std::string> remarks_;                // by category (GBK), visible
  std::vector<SheetPunch> checked_;                           // as told, those kept

  std::vector<SheetPunch> missing(const RemarkLookup& remark_of) const;
};

// Every punch of the run of a record (PunchesThatMatter::every_punch).
std::vector<SheetPunch> every_punch_of(const EmployeeRecord& record);

// The shift's moment ("8时30分") as a clock time ("08:30"); other texts as they are.
std::string clock_time(const std::string& moment);

nlohmann::ordered_json punch_json(const SheetPunch& punch);
// A punch's seconds off in minutes, to the hundredth.
double minutes_off(int64_t seconds);
// "missing", "late", "early", "on time", "not checked".
const char* finding_word(PunchFinding finding);

// A named punch for people, in the words `said` speaks (English where scripts read it): "clock-in
// 08:00 missing (category 1)", "clock-in 08:13 late by 13 min 42 s (expected 08:00)".
std::string punch_note(const SheetPunch& punch, const Phrases& said);
// A day's punches for people, one note each; the missing ones that the day's punches do not name
// as one note, with the day's expected and actual punches.
std::vector<std::string> day_punch_notes(const std::vector<SheetPunch>& punches, int32_t expected, int32_t actual,
                                         const Phrases& said);

}  // namespace kq::report
