// The module without its host libraries: every routine still answers, and nothing crashes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/module.h"

namespace kq::test {
namespace {

TEST(MissingHostLibraries, EveryRoutineAnswers) {
  const auto dir = std::filesystem::temp_directory_path() / ("kq035-alone-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto copy = dir / "libkq035.so";
  std::filesystem::copy_file(KQ_MODULE_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  {
    Module module(copy.string());
    EXPECT_EQ(std::string(module.version_info()).rfind("模块编号：035\r\n", 0), 0u);
    EXPECT_EQ(std::string(module.interface_info()).size(), 859u);
    EXPECT_STREQ(module.date_key(datetime("2007-01-23 08:30:00")), "2007-01-23");
    EXPECT_EQ(module.is_exempt("E1", 1), 0);
    EXPECT_STREQ(module.score(1, "E1", "OP", datetime("2007-01-01"), datetime("2007-01-31")), "");
    const char block[] = "2007-01-23";
    EXPECT_STREQ(module.call(1, "OP", "", "方法_取格式年月日", reinterpret_cast<intptr_t>(block), 1), "2007-01-23");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kq::test
