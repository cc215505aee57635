// The generic call dispatcher: argument blocks, the dispatch table and its host calls.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "boundary/dispatcher.h"
#include "tests/support/host_trace.h"
#include "tests/support/module.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

// Bytes placed at the very end of a readable page, with an unreadable page right after them, so
// that reading one byte too many faults.
class GuardedBlock {
 public:
  explicit GuardedBlock(const std::string& bytes) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    memory_ = static_cast<char*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(memory_ + page_, page_, PROT_NONE);
    start_ = memory_ + page_ - bytes.size();
    std::memcpy(start_, bytes.data(), bytes.size());
  }
  ~GuardedBlock() { munmap(memory_, 2 * page_); }
  intptr_t address() const { return reinterpret_cast<intptr_t>(start_); }

 private:
  std::size_t page_;
  char* memory_ = nullptr;
  char* start_ = nullptr;
};

TEST(ArgumentBlock, UnpacksExactlyTheCountedTexts) {
  const std::string five_bytes("a\0\0b\0", 5);
  GuardedBlock block(five_bytes);
  EXPECT_EQ(unpack_argument_block(block.address(), 3), (TextList{"a", "", "b"}));
  GuardedBlock first_three(five_bytes.substr(0, 3));
  EXPECT_EQ(unpack_argument_block(first_three.address(), 2), (TextList{"a", ""}));
  EXPECT_EQ(unpack_argument_block(0, 0), TextList{});
  EXPECT_EQ(unpack_argument_block(0, -5), TextList{});
}

class DispatcherTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Module module;

  // Calls the dispatcher with a block made of `items`.
  const char* call(const char* service, const std::vector<std::string>& items, const char* op = "USER",
                   const char* menu = "") {
    block_.clear();
    for (const std::string& item : items) block_.append(item).push_back('\0');
    return module.call(db.handle(), op, menu, service, reinterpret_cast<intptr_t>(block_.data()),
                       static_cast<int32_t>(items.size()));
  }
  std::string answer(const char* service, const std::vector<std::string>& items, const char* menu = "") {
    const char* text = call(service, items, "USER", menu);
    return text == nullptr ? "<null>" : text;
  }

 private:
  std::string block_;
};

TEST_F(DispatcherTest, EachRowOfTheTable) {
  db.exempt("E9");
  db.shift("S1", "1234567", "1,8时");
  db.assign("E1", "S1");
  db.full_score("88");
  const std::string version = module.version_info();
  EXPECT_EQ(answer("外部接口_统计考勤分数", {"E1", "2007-01-01", "2007年1月31日"}), "88");
  EXPECT_EQ(answer("外部接口_统计考勤分数", {"E9", "2007-01-01 00:00:00", "2007/01/31"}), "免签人员");
  EXPECT_EQ(answer("方法_判断是否是免签人员", {"E9"}), "真");
  EXPECT_EQ(answer("方法_判断是否是免签人员", {"E1"}), "假");
  EXPECT_EQ(answer("方法_取格式年月日", {"2007年1月23日8时30分"}), "2007-01-23");
  EXPECT_EQ(answer("方法_取格式年月日", {"2007-01-23 08:30:00", "ignored"}), "2007-01-23");
  EXPECT_EQ(answer("方法_取格式年月日", {"unreadable"}), "1899-12-30");
  EXPECT_EQ(answer("系统接口_取版本信息", {}), version);
  EXPECT_EQ(std::string(module.call(db.handle(), "", "", "系统接口_取版本信息", 0, 0)), version);
  EXPECT_EQ(answer("系统接口_取接口信息", {}).size(), 859u);
}

TEST_F(DispatcherTest, UnknownNamesAndTooFewItemsAnswerNoText) {
  EXPECT_NE(call("系统接口_取版本信息", {}), nullptr);
  EXPECT_EQ(call("系统接口_取版本信息 ", {}), nullptr);
  EXPECT_EQ(call("外部接口_调用dll", {}), nullptr);
  EXPECT_EQ(call("", {}), nullptr);
  EXPECT_EQ(call("方法_取格式年月日", {}), nullptr);
  HostTrace trace;
  EXPECT_EQ(call("外部接口_统计考勤分数", {"E1", "2007-01-01"}), nullptr);
  EXPECT_EQ(trace.calls(), std::vector<std::string>(3, report("006", nullptr)));
}

TEST_F(DispatcherTest, HostCallsAroundTheServiceAndTheOperatorOfAScoringRun) {
  HostTrace trace;
  call("方法_取格式年月日", {"2007-01-23"});
  EXPECT_EQ(trace.calls(), (std::vector<std::string>{report("006", nullptr), report("006", nullptr),
                                                     report("003", nullptr), report("006", nullptr)}));
  module.score(db.handle(), "E0", "BEFORE", datetime("2007-01-01"), datetime("2007-01-01"));
  const char* direct = module.score(db.handle(), "E0", "BEFORE", datetime("2007-01-01"), datetime("2007-01-01"));
  ASSERT_STREQ(direct, "未排班");
  db.exempt("E9");
  trace.clear();
  EXPECT_STREQ(call("外部接口_统计考勤分数", {"E9", "2007-01-01", "2007-01-31"}, "USER"), "免签人员");
  EXPECT_EQ(trace.calls(),
            (std::vector<std::string>{report("006", "BEFORE"), report("006", "BEFORE"), report("001", "USER"),
                                      report("002", "USER"),
                                      count_call("select * from kqgl_mqry where `免签人员编号`='E9'"),
                                      report("006", "USER")}));
  EXPECT_STREQ(direct, "未排班");  // the scoring routine's own retained result is untouched
  trace.clear();
  call("方法_判断是否是免签人员", {"E9"});
  call("系统接口_取版本信息", {});
  call("系统接口_取接口信息", {});
  const std::vector<std::string> calls = trace.calls();
  ASSERT_EQ(calls.size(), 4u + 3 + 3 + 3);
  EXPECT_EQ(calls[2], report("002", "USER"));
  EXPECT_EQ(calls[7], report("004", "USER"));
  EXPECT_EQ(calls[11], report("005", "USER"));
}

TEST_F(DispatcherTest, MenuNumberHasNoEffect) {
  db.exempt("E9");
  for (const char* menu : {"", "1", "anything", "系统接口_取版本信息"}) {
    EXPECT_EQ(answer("方法_判断是否是免签人员", {"E9"}, menu), "真");
    EXPECT_EQ(answer("方法_取格式年月日", {"2007-02-03"}, menu), "2007-02-03");
  }
}

}  // namespace
}  // namespace kq::test
