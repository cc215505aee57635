// The visible form of texts that every output of the tool uses, and the CSV cell of a text.
#include <gtest/gtest.h>

#include "report/sheet_text.h"
#include "report/visible_text.h"

namespace kq::report {
namespace {

struct Case {
  std::string input, shown;
};

TEST(VisibleTextTest, ControlCharactersAndStrayBytesAreShownByValue) {
  const std::vector<Case> gbk{
      {"E0001", "E0001"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},  // clear the screen, set the title
      {"E1\nE2 98 score", "E1\\x0aE2 98 score"},                   // a forged row
      {"a\tb\rc\x7f", "a\\x09b\\x0dc\\x7f"},
      {std::string("E\0X", 3), "E\\x00X"},
      {"E\x81", "E\\x81"},        // a lead byte without its second byte
      {"E\\x81", "E\\\\x81"},      // the same look, written out: a doubled backslash tells them apart
      {"\x81\x30Z", "\\x810Z"},    // not a second byte
      {"\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},  // 中文
      {"\xd6\xd0\xff\xce\xc4", "\xe4\xb8\xad\\xff\xe6\x96\x87"},
      {"\x80", "\xe2\x82\xac"},  // the euro sign of code page 936
  };
  for (const Case& c : gbk) EXPECT_EQ(visible_gbk(c.input), c.shown) << c.input;

  const std::vector<Case> utf8{
      {"\xe4\xb8\xad\x1b", "\xe4\xb8\xad\\x1b"},
      {"\xc2\x9b" "2J", "\\u009b2J"},  // C1: the one-byte control sequence introducer
      {"\xc2\xa0", "\xc2\xa0"},
      {"\xd6\xd0", "\\xd6\\xd0"},     // GBK bytes are not UTF-8
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xe4\xb8", "\\xe4\\xb8"},           // cut short
  };
  for (const Case& c : utf8) EXPECT_EQ(visible(c.input), c.shown) << c.input;
}

TEST(VisibleTextTest, CsvCellsAreNeverFormulas) {
  const std::vector<Case> cells{
      {"=1+2", "'=1+2"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"+1-2", "'+1-2"},
      {"-2+3", "'-2+3"},
      {"\tcmd", "'\tcmd"},
      {"\r=1", "\"'\r=1\""},
      {"-3", "-3"},
      {"+5", "+5"},
      {"97.5", "97.5"},
      {"-0.5", "-0.5"},
      {"-", "'-"},
      {"-1.", "'-1."},
      {"a,b", "\"a,b\""},
      {" E1", "\" E1\""},
      {"", ""},
      {"E0001", "E0001"},
  };
  for (const Case& c : cells) EXPECT_EQ(csv_cell(c.input), c.shown) << c.input;
}

}  // namespace
}  // namespace kq::report
