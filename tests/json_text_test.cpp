// The month's JSON written directly: every text and every sheet as nlohmann::json dumps it, so
// that the documents stay byte for byte what they were.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/json_text.h"
#include "report/punches_that_matter.h"
#include "report/sheet_json.h"

namespace kq::report {
namespace {

std::string written(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

std::string dumped(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST(JsonTextTest, TextsAreWrittenAsTheLibraryDumpsThem) {
  std::vector<std::string> texts{"", "E0001", "\"quoted\" and \\ back", "/slash/", "\x7f", "\xe4\xb8\xad\xe6\x96\x87",
                                 "\xf0\x9f\x98\x80", "\xef\xbf\xbd"};
  for (int c = 0; c < 0x20; ++c) texts.push_back(std::string("a") + static_cast<char>(c) + "b");
  // Bytes that are no part of a valid character: each sequence replaced as the library replaces it.
  const std::vector<std::string> broken{"\x80", "a\xff" "b", "\xc0\xaf", "\xe4\x41", "\xe4\xb8\x41", "\xe0\x80\x80",
                                        "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x9f\x98", "end\xe4\xb8",
                                        "\xe4\xb8\xe4\xb8\xad", "\xc2", "\xf5\x80"};
  texts.insert(texts.end(), broken.begin(), broken.end());
  for (const std::string& text : texts) EXPECT_EQ(written(text), dumped(text)) << nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

TEST(JsonTextTest, ASheetIsOneCanonicalLine) {
  EmployeeSheet sheet;
  sheet.id = "E\x81" "1";
  sheet.employee = "E\\x811 \"x\"";
  sheet.answer = "98";
  sheet.kind = AnswerKind::failed;
  sheet.failure = "line\nbreak \xe4\xb8\xad";
  sheet.period_days = 2;
  sheet.rules = {{"\xe8\xbf\x9f\xe5\x88\xb0", 3, std::nullopt, "", "", "", 0, 0, "100", "100"},
                 {"late", 2, 1, "2>1", "\xe5\x87\x8f", "N*2", 4, -4, "100", "96"}};
  sheet.days = {{"2007-01-01", DayStatus::holiday, "S1", 0, 0, 0, 0, 0},
                {"2007-01-02", DayStatus::missing, "S\"2", 4, 2, 2, 1, -1}};
  const std::string line = employee_json_line(sheet);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(line);
  EXPECT_EQ(dumped(parsed), line);
  EXPECT_EQ(parsed["rules"][0]["rule"], nullptr);
  EXPECT_EQ(parsed["rules"][1]["points"], -4);
  EXPECT_EQ(parsed["days"][1]["shift"], "S\"2");
  EXPECT_EQ(parsed["failure"], sheet.failure);
  EXPECT_EQ(parsed.begin().key(), "employee");
}

// The punches of a sheet's line are those of punch_json, field by field and byte by byte.
TEST(JsonTextTest, APunchIsWrittenAsItsJsonDumps) {
  const auto punch = [](PunchFinding finding, std::optional<std::string> category, std::optional<std::string> remark,
                        std::string expected, std::string time, std::optional<int64_t> seconds_off, int32_t count = 1) {
    return SheetPunch{"2007-01-02", finding, std::move(category), std::move(remark), count,
                      std::move(expected), std::move(time), seconds_off};
  };
  EmployeeSheet sheet;
  sheet.punches = {
      punch(PunchFinding::missing, "1", "\xe4\xb8\x8a\xe7\x8f\xad", "08:30", "", std::nullopt),
      punch(PunchFinding::missing, std::nullopt, std::nullopt, "", "", std::nullopt, 3),
      punch(PunchFinding::missing, "", "", "", "", std::nullopt),
      punch(PunchFinding::late, "1", "", "08:30", "08:43:42", 822),
      punch(PunchFinding::early, "2\"x", std::nullopt, "17:30", "17:00:00", -1800),
      punch(PunchFinding::late, "1", "\xff", "08:30:15", "09:00:00", 1),
      punch(PunchFinding::late, "1", "r", "08:30", "08:30:00", 0),
      punch(PunchFinding::on_time, "1", "r", "08:30", "08:10:00", std::nullopt),
      punch(PunchFinding::not_checked, "1", "r", "", "08:10:00", int64_t{1} << 40),
  };
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(employee_json_line(sheet));
  ASSERT_EQ(parsed["punches_that_matter"].size(), sheet.punches.size());
  const std::string line = employee_json_line(sheet);
  const std::size_t first = line.find("\"punches_that_matter\":") + std::string_view("\"punches_that_matter\":").size();
  std::string expected = "[";
  for (const SheetPunch& p : sheet.punches) expected += (expected.size() > 1 ? "," : "") + dumped(punch_json(p));
  EXPECT_EQ(line.substr(first, expected.size() + 1), expected + "]");
}

TEST(JsonTextTest, AMonthWrittenEmployeeByEmployeeIsOneArray) {
  const auto month_of = [](std::size_t employees) {
    std::string text;
    MonthJsonWriter writer([&text](std::string_view piece) { text += piece; });
    for (std::size_t i = 0; i < employees; ++i) writer.add("{\"n\":" + std::to_string(i) + "}");
    writer.finish();
    return text;
  };
  EXPECT_EQ(month_of(0), "[]\n");
  EXPECT_EQ(month_of(1), "[\n{\"n\":0}\n]\n");
  EXPECT_EQ(month_of(2), "[\n{\"n\":0},\n{\"n\":1}\n]\n");
}

}  // namespace
}  // namespace kq::report
