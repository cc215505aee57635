// A report replaces the file at its path whole or leaves it as it was; what is not a plain file
// there (a link, a pipe, a folder) keeps what it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "report/replacing_file.h"
#include "report/translation.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using kq::report::ReplacingFile;

std::string read_all(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder_template[] = "/tmp/kq035_replacing_XXXXXX";
    folder = mkdtemp(folder_template);
    std::ofstream(folder / "report.csv", std::ios::binary) << "the earlier report";
  }
  void TearDown() override { fs::remove_all(folder); }

  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }

  fs::path folder;
};

TEST_F(ReplacingFileTest, AWriteThatFailsLeavesTheEarlierFileAndNothingBesideIt) {
  const std::string report(64 * 1024, 'x');
  try {
    ReplacingFile file((folder / "report.csv").string());
    const kq::test::FileSizeLimit full_disk(report.size() - 1);
    file.write(report);
    file.commit();
    ADD_FAILURE() << "a cut report was taken for whole";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + (folder / "report.csv").string() + ": " + kq::report::system_error_text(EFBIG));
  }
  EXPECT_EQ(read_all(folder / "report.csv"), "the earlier report");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReplacingFileTest, ALinkStaysALinkToTheNewReport) {
  fs::create_symlink("report.csv", folder / "latest.csv");
  ReplacingFile file((folder / "latest.csv").string());
  file.write("the new report");
  file.commit();
  EXPECT_TRUE(fs::is_symlink(folder / "latest.csv"));
  EXPECT_EQ(read_all(folder / "report.csv"), "the new report");
  EXPECT_EQ(entries(), 2u);
}

TEST_F(ReplacingFileTest, APipeIsWrittenIntoOnceTheReportIsWhole) {
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ReplacingFile file(pipe.string());
  file.write("the report, ");
  file.write("through the pipe");
  file.commit();
  char bytes[64] = "";
  const ssize_t got = read(reader, bytes, sizeof bytes);
  close(reader);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "the report, through the pipe");
  struct stat status{};
  ASSERT_EQ(stat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(ReplacingFileTest, AFolderIsRefusedAtOnce) {
  fs::create_directory(folder / "reports");
  try {
    ReplacingFile file((folder / "reports").string());
    ADD_FAILURE() << "a folder was taken for a report's file";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + (folder / "reports").string() + ": " + kq::report::system_error_text(EISDIR));
  }
  EXPECT_TRUE(fs::is_empty(folder / "reports"));
  EXPECT_EQ(entries(), 2u);
}

}  // namespace
