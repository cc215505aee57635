// The module as the host sees it: exported texts, byte for byte, and the slot rules.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/support/host_trace.h"
#include "tests/support/module.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(SelfDescription, VersionTextHasTwelveLinesEndingInCrLf) {
  Module module;
  const std::string text = module.version_info();
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 12u);
  std::size_t length = 0;
  for (const std::string& line : lines) length += line.size() + 2;
  EXPECT_EQ(length, text.size()) << "a line holds a stray CR or LF";
  EXPECT_EQ(lines[0], "模块编号：035");
  EXPECT_EQ(lines[1], "模块名称：考勤");
  EXPECT_EQ(lines[2], "模块版本：2.0.00.07.0123");
  EXPECT_EQ(lines[3], "发布日期：2007-01-23");
  const char* labels[] = {"作者姓名：", "邮政编码：", "通信地址：", "电话号码：", "传真号码：", "电子信箱：", "主页地址："};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[4 + i].rfind(labels[i], 0), 0u) << i;
  EXPECT_EQ(lines[11], "其它信息：祝您一帆风顺，心想事成！");
  EXPECT_EQ(std::string("：").size(), 2u);
  EXPECT_EQ(std::string("："), "\xa3\xba");
}

TEST(SelfDescription, InterfaceTextIs859BytesOfDeclarations) {
  Module module;
  const std::string text = module.interface_info();
  EXPECT_EQ(text.size(), 859u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], ".版本 2");
  EXPECT_EQ(lines[2], ".子程序 外部接口_统计考勤分数, 文本型, 公开");
  EXPECT_EQ(lines[19], ".子程序 方法_判断是否是免签人员, 逻辑型, 公开, 错误号:002");
  EXPECT_EQ(lines[34], ".参数 参数_数组个数, 整数型");
}

TEST(SelfDescription, ReportsCarryTheCurrentOperator) {
  HostTrace trace;
  Module module;
  module.version_info();
  module.interface_info();
  EXPECT_EQ(trace.calls(), (std::vector<std::string>{report("004", nullptr), report("005", nullptr)}));
  module.score(0, "E1", "OP7", 0, 0);
  trace.clear();
  module.version_info();
  module.interface_info();
  EXPECT_EQ(trace.calls(), (std::vector<std::string>{report("004", "OP7"), report("005", "OP7")}));
}

TEST(Slots, SameBytesTwiceAndEachPointerStaysUntilItsRoutineRunsAgain) {
  Module module;
  const char* version = module.version_info();
  const std::string version_copy = version;
  const char* key = module.date_key(datetime("2007-01-05 08:00:00"));
  EXPECT_STREQ(key, "2007-01-05");
  module.interface_info();
  module.is_exempt("E1", 0);
  module.score(0, "E1", "OP", 0, 0);
  module.call(0, "OP", "", "系统接口_取版本信息", 0, 0);
  EXPECT_EQ(std::string(version), version_copy);
  EXPECT_STREQ(key, "2007-01-05");
  EXPECT_EQ(std::string(module.version_info()), version_copy);
}

TEST(Slots, APointerPassedBackIntoItsOwnRoutineIsReadIntact) {
  TestDatabase db;
  db.exempt("免签A");
  Module module;
  const char* first = module.score(db.handle(), "免签A", "OP", datetime("2007-01-01"), datetime("2007-01-31"));
  ASSERT_STREQ(first, "免签人员");
  db.exempt("免签人员");
  const char* second = module.score(db.handle(), first, first, datetime("2007-01-01"), datetime("2007-01-31"));
  EXPECT_STREQ(second, "免签人员");
  const char* block = module.call(db.handle(), "OP", "", "方法_取格式年月日", 0, 0);
  EXPECT_EQ(block, nullptr);
  const char* key = module.date_key(datetime("2007-03-04"));
  const char* again = module.call(db.handle(), key, "", "系统接口_取接口信息", 0, 0);
  EXPECT_EQ(std::strlen(again), 859u);
  const char* echoed = module.call(db.handle(), "OP", "", "方法_取格式年月日", reinterpret_cast<intptr_t>(key), 1);
  EXPECT_STREQ(echoed, "2007-03-04");
  EXPECT_STREQ(module.call(db.handle(), "OP", "", "方法_取格式年月日", reinterpret_cast<intptr_t>(echoed), 1),
               "2007-03-04");
}

TEST(Slots, NullTextArgumentsAreEmptyTexts) {
  TestDatabase db;
  db.exempt("");
  Module module;
  EXPECT_EQ(module.is_exempt(nullptr, db.handle()), 1);
  EXPECT_STREQ(module.score(db.handle(), nullptr, nullptr, datetime("2007-01-01"), datetime("2007-01-02")), "免签人员");
  EXPECT_STREQ(module.score(db.handle(), "", "", datetime("2007-01-01"), datetime("2007-01-02")), "免签人员");
  EXPECT_EQ(module.call(db.handle(), nullptr, nullptr, nullptr, 0, 0), nullptr);
}

TEST(Slots, UnknownHandleAnswersWithoutReadingAnything) {
  HostTrace trace;
  Module module;
  EXPECT_EQ(module.is_exempt("E1", 987654), 0);
  EXPECT_STREQ(module.score(987654, "E1", "OP", datetime("2007-01-01"), datetime("2007-01-31")), "");
  EXPECT_EQ(trace.calls(), (std::vector<std::string>{report("002", nullptr),
                                                     count_call("select * from kqgl_mqry where `免签人员编号`=NULL"),
                                                     report("001", "OP")}));
}

TEST(Lifecycle, UnloadReleasesTheSlotsAndReportsNothing) {
  HostTrace trace;
  { Module unused; }
  EXPECT_TRUE(trace.calls().empty());
  {
    Module module;
    module.score(0, "E1", "OP1", 0, 0);
    trace.clear();
  }
  EXPECT_TRUE(trace.calls().empty());
  Module reloaded;
  reloaded.version_info();
  EXPECT_EQ(trace.calls(), std::vector<std::string>{report("004", nullptr)});
}

// Every routine answered a text, then the module is unloaded for good: with the leak checker
// built in, nothing that the module allocated is left behind.
TEST(Lifecycle, UnloadedAfterEveryRoutineLeavesNoAllocation) {
  TestDatabase db;
  db.shift("S1", "23456", "1,8时30分");
  db.assign("E1", "S1");
  {
    Module module;
    const char block[] = "E1";
    module.score(db.handle(), "E1", "OP", datetime("2007-01-01"), datetime("2007-01-31"));
    module.is_exempt("E1", db.handle());
    module.date_key(datetime("2007-01-05"));
    module.call(db.handle(), "OP", "", "方法_判断是否是免签人员", reinterpret_cast<intptr_t>(block), 1);
    module.version_info();
    module.interface_info();
  }
  EXPECT_EQ(dlopen(KQ_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed loaded";
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace kq::test
