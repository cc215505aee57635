// The shift's moments as a clerk reads them: "8时30分" as 08:30, with seconds only when there are
// some; a text of any other shape as it is.
#include <gtest/gtest.h>

#include "report/punches_that_matter.h"

namespace kq::report {
namespace {

TEST(PunchesThatMatterTest, ShiftMomentsAsClockTimes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"8时30分", "08:30"},      {"8时", "08:00"},          {"17时30分15秒", "17:30:15"}, {"8时5秒", "08:00:05"},
      {"08时05分00秒", "08:05"}, {"99时99分", "99:99"},     {"8时30", "8时30"},           {"123时", "123时"},
      {"8时123分", "8时123分"},  {"时30分", "时30分"},      {"8时秒", "8时秒"},           {"8时30分x", "8时30分x"},
      {"8时30秒5分", "8时30秒5分"}, {" 8时", " 8时"},      {"8:30", "8:30"},             {"", ""},
  };
  for (const auto& [moment, clock] : cases) EXPECT_EQ(clock_time(moment), clock) << moment;
}

}  // namespace
}  // namespace kq::report
