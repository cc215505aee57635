// An employee's record as workers hand it on and the report keeps it: what a run found comes back
// event by event, and bytes that are no record are refused before a sheet is built from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "report/employee_record.h"
#include "report/sheet_builder.h"

namespace kq::test {
namespace {

report::EmployeeScore scored_run() {
  report::EmployeeScore score;
  score.ok = true;
  score.answer = "97";
  report::RunFindings& found = score.findings;
  found.holiday_period({"2007-01-01", "2007-01-03", 3});
  WalkedDay day;
  day.date_key = "2007-01-04";
  day.shift_id = "S1";
  day.working_day = true;
  day.expected = 2;
  day.actual = 1;
  day.missed_added = 1;
  found.walked_day(day);
  // Two punches of one category, told out of order: the record keeps them in one order.
  found.checked_punch({"1", "S1", "1", "2007-01-04 08:40:00", "", "2007-01-04 08:30:00", PunchVerdict::late});
  found.checked_punch({"1", "S1", "1", "2007-01-04 08:20:00", "", "2007-01-04 08:30:00", PunchVerdict::on_time});
  found.full_score("100");
  found.rule_block({"迟到", 1, {{"1>0", 1}, {"1>5", 0}}, 0, "减", "N*3", 3, "100", "97"});
  found.unscheduled_day("2007-01-05");
  return score;
}

std::string record_of(const report::EmployeeScore& score) {
  std::string record;
  report::append_record(record, "E0001", score);
  return record;
}

TEST(EmployeeRecordTest, WhatTheRunFoundComesBackEventByEvent) {
  const report::EmployeeScore score = scored_run();
  const std::string record = record_of(score);
  std::string_view rest = record;
  const std::optional<report::EmployeeRecord> taken = report::take_record(rest);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(taken->employee, "E0001");
  EXPECT_TRUE(taken->scored);
  EXPECT_EQ(taken->answer, "97");
  report::RunFindings replayed;
  report::replay_findings(taken->findings, replayed);
  EXPECT_EQ(replayed.description(), score.findings.description());

  report::EmployeeScore failed;
  failed.failure = "the id holds a NUL byte: not scored";
  const std::string failed_record = record_of(failed);
  rest = failed_record;
  const std::optional<report::EmployeeRecord> failure = report::take_record(rest);
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->scored);
  EXPECT_EQ(failure->failure, failed.failure);
  EXPECT_EQ(failure->answer, "");
}

// Every punch and day told to it, as (category, shift, time) and (date, shift).
struct Told : RunObserver {
  void checked_punch(const CheckedPunch& p) override { punches.push_back(p.walked_category + " " + p.shift_id + " " + p.punch_time); }
  void walked_day(const WalkedDay& d) override { days.push_back(d.date_key + " " + d.shift_id); }
  std::vector<std::string> punches, days;
};

// A category's punches come back by time, then shift, however the server ordered them; each
// category checked is ordered on its own, also when it is checked again after another, and an
// event that follows ends it.
TEST(EmployeeRecordTest, EachCategorysPunchesComeBackInOneOrder) {
  report::RunFindings found;
  const auto punch = [&found](const char* category, const char* shift, const char* time) {
    found.checked_punch({category, shift, category, time, "", "", PunchVerdict::on_time});
  };
  punch("1", "S1", "2007-01-04 08:40:00");
  punch("1", "S2", "2007-01-04 08:20:00");
  punch("1", "S1", "2007-01-04 08:20:00");
  punch("2", "S1", "2007-01-04 17:10:00");
  punch("2", "S1", "2007-01-04 17:00:00");
  punch("1", "S1", "2007-01-05 09:00:00");
  punch("1", "S1", "2007-01-05 08:00:00");
  WalkedDay day;
  day.date_key = "2007-01-05";
  found.walked_day(day);
  punch("1", "S1", "2007-01-06 08:10:00");
  punch("1", "S1", "2007-01-06 08:00:00");
  Told told;
  found.replay(told);
  EXPECT_EQ(told.punches, (std::vector<std::string>{"1 S1 2007-01-04 08:20:00", "1 S2 2007-01-04 08:20:00",
                                                    "1 S1 2007-01-04 08:40:00", "2 S1 2007-01-04 17:00:00",
                                                    "2 S1 2007-01-04 17:10:00", "1 S1 2007-01-05 08:00:00",
                                                    "1 S1 2007-01-05 09:00:00", "1 S1 2007-01-06 08:00:00",
                                                    "1 S1 2007-01-06 08:10:00"}));
  EXPECT_EQ(told.days, (std::vector<std::string>{"2007-01-05 "}));
}

// Texts are written once and then by number: a run of many texts, new ones and ones told before
// in turn, reads back as told.
TEST(EmployeeRecordTest, ManyTextsReadBackAsTold) {
  report::RunFindings found;
  std::vector<std::string> told_days;
  for (int i = 0; i < 2000; ++i) {
    WalkedDay day;
    day.date_key = "D" + std::to_string(i % 3 == 2 ? i / 2 : i);
    day.shift_id = "S" + std::to_string(i % 7);
    found.walked_day(day);
    told_days.push_back(day.date_key + " " + day.shift_id);
  }
  Told told;
  found.replay(told);
  EXPECT_EQ(told.days, told_days);
  std::string record;
  report::EmployeeScore score;
  score.ok = true;
  score.findings = found;
  report::append_record(record, "E0001", score);
  std::string_view rest = record;
  ASSERT_TRUE(report::take_record(rest));
}

// The record's bytes with `extra` added to its findings.
std::string with_findings_after(const std::string& record, std::string_view extra) {
  uint32_t length = 0;
  std::memcpy(&length, record.data(), sizeof length);
  length += static_cast<uint32_t>(extra.size());
  std::string changed(reinterpret_cast<const char*>(&length), sizeof length);
  return changed + record.substr(sizeof length) + std::string(extra);
}

// A sheet is built by indexing the rule block's trials with its selected rule and by the
// punch's verdict: records whose fields lie outside them are refused, as are cut records. The
// report checks only a record's frame before it keeps it: such findings make a failed sheet.
TEST(EmployeeRecordTest, BytesThatAreNoRecordAreRefused) {
  report::EmployeeScore beyond_trials = scored_run();
  beyond_trials.findings.rule_block({"早退", 1, {{"1>0", 1}}, 1, "减", "1", 1, "97", "96"});
  report::EmployeeScore unknown_verdict = scored_run();
  unknown_verdict.findings.checked_punch({"2", "S1", "2", "2007-01-04 17:00:00", "", "", static_cast<PunchVerdict>(9)});
  const std::string whole = record_of(scored_run());
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a selected rule beyond the trials", record_of(beyond_trials)},
      {"a verdict none of the known", record_of(unknown_verdict)},
      {"an event of no known kind", with_findings_after(whole, "\x7f")},
      {"an event cut short", with_findings_after(whole, std::string(1, '\x05'))},
      {"a text that refers to none before it", with_findings_after(whole, "\x05\x7f")},
      {"a length beyond the bytes", whole.substr(0, whole.size() - 1)},
      {"nothing", ""},
  };
  for (const auto& [what, bytes] : cases) {
    std::string_view rest = bytes;
    EXPECT_EQ(report::take_record(rest), std::nullopt) << what;
    EXPECT_EQ(rest.size(), bytes.size()) << what;
    if (!report::holds_records(bytes, 1)) continue;
    rest = bytes;
    const std::optional<report::EmployeeRecord> kept = report::take_kept_record(rest);
    ASSERT_TRUE(kept) << what;
    for (const report::SheetParts parts : {report::SheetParts::whole, report::SheetParts::counts}) {
      const report::EmployeeSheet sheet = report::sheet_of(*kept, {text_to_datetime("2007-01-01"), text_to_datetime("2007-01-31")}, parts);
      EXPECT_EQ(sheet.kind, report::AnswerKind::failed) << what;
      EXPECT_EQ(sheet.failure, report::unreadable_findings) << what;
      EXPECT_EQ(sheet.answer, "") << what;
    }
  }
}

// A task's answer is kept when it is exactly as many whole records as it has employees.
TEST(EmployeeRecordTest, AnAnswerHoldsItsRecordsWholeAndNoMore) {
  const std::string one = record_of(scored_run()), two = one + record_of({});
  EXPECT_TRUE(report::holds_records(two, 2));
  EXPECT_TRUE(report::holds_records("", 0));
  EXPECT_FALSE(report::holds_records(two, 1));
  EXPECT_FALSE(report::holds_records(two, 3));
  EXPECT_FALSE(report::holds_records(two.substr(0, two.size() - 1), 2));
  EXPECT_FALSE(report::holds_records(two + "x", 2));
}

}  // namespace
}  // namespace kq::test
