// Every report of the tool reaches its file or stdout whole, or the command fails: written to
// /dev/full, as --output or as stdout, or under a file size limit (a disk full at that size), each
// command exits 1 with one line that says why, and a file at --output keeps its earlier bytes with
// nothing left beside it. The workbook's own temporary files are cut short too, so that a workbook
// whose parts are incomplete is never reported written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/demo/demo_data.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace {

using kq::test::FileSizeLimit;
using kq::test::read_file;
using kq::test::ToolProcess;
using kq::test::ToolRun;

constexpr char earlier_report[] = "the earlier report\n";

struct Command {
  std::vector<std::string> arguments;
  std::string format;  // "" for a command that prints only
};

std::vector<Command> commands(const std::string& rules_file) {
  std::vector<Command> all;
  for (const char* format : {"table", "csv", "json", "html", "xlsx"}) {
    all.push_back({{"month", "--month", "2007-01", "--jobs", "2", "--format", format}, format});
  }
  for (const char* format : {"table", "csv", "json", "xlsx"}) {
    all.push_back({{"year", "--year", "2007", "--jobs", "2", "--format", format}, format});
    all.push_back({{"rules", "try", rules_file, "--month", "2007-01", "--format", format}, format});
  }
  for (std::vector<std::string> printing : std::vector<std::vector<std::string>>{
           {"rules", "show"}, {"explain", "E0001", "--month", "2007-01"}}) {
    all.push_back({printing, ""});
  }
  return all;
}

std::vector<std::string> plus(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The size of the largest part of a workbook, as Python's zipfile reads it.
std::size_t largest_part(const std::filesystem::path& workbook) {
  const std::string command = std::string(KQ_PYTHON) +
                              " -c 'import sys, zipfile; print(max(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))' " +
                              workbook.string();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  char line[64] = "";
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  return read ? std::strtoul(line, nullptr, 10) : 0;
}

// Exit 1 and one line on stderr that begins as the tool's failures do.
void expect_one_failure_line(const ToolRun& run, const std::string& says) {
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.rfind("kq035: cannot ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
}

class OutputFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::demo::write_demo_database({20, 2, 2007, 2007, 1}, [this](std::string_view statement) { database.exec(statement); });
    char folder_template[] = "/tmp/kq035_output_failure_XXXXXX";
    folder = mkdtemp(folder_template);
    write_file(folder / "rules.csv", "kind,condition,sign,amount\n");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  ToolRun run(const std::vector<std::string>& arguments, const std::string& stdout_path = "") const {
    return ToolProcess(kq::test::with_server(arguments, database.name()), {}, stdout_path).finish();
  }

  // The files in the folder besides the rules.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename() != "rules.csv") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  kq::test::TestDatabase database;
  std::filesystem::path folder;
};

TEST_F(OutputFailureTest, ADeviceThatIsFullFailsEveryOutput) {
  for (const Command& command : commands((folder / "rules.csv").string())) {
    SCOPED_TRACE(joined(command.arguments));
    if (!command.format.empty()) {
      expect_one_failure_line(run(plus(command.arguments, {"--output", "/dev/full"})), "cannot write /dev/full: No space left on device");
    }
    if (command.format != "xlsx") {
      const ToolRun printed = run(command.arguments, "/dev/full");
      expect_one_failure_line(printed, "cannot write the output: No space left on device");
    }
  }
  EXPECT_TRUE(files().empty());
}

// The limit falls inside each report: its last byte does not fit, and for a workbook the end of its
// largest part does not, which only the part's temporary file reaches.
TEST_F(OutputFailureTest, AFileSizeLimitFailsEveryOutputAndKeepsTheEarlierFile) {
  for (const Command& command : commands((folder / "rules.csv").string())) {
    SCOPED_TRACE(joined(command.arguments));
    const std::filesystem::path good = folder / ("good." + (command.format.empty() ? "txt" : command.format));
    const ToolRun whole = command.format == "xlsx" ? run(plus(command.arguments, {"--output", good.string()}))
                                                   : run(command.arguments, good.string());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::size_t size = std::filesystem::file_size(good);
    ASSERT_GT(size, 200u) << "the tool's failure line must fit under the limit";
    const std::filesystem::path target = folder / ("report." + command.format);
    // Which of a workbook's files fails first, and so what the line says, depends on its parts' sizes.
    std::vector<std::pair<std::size_t, std::string>> limits{{size - 1, command.format == "xlsx" ? "" : "File too large"}};
    if (command.format == "xlsx") limits.emplace_back(largest_part(good) - 10, "came out cut short");
    for (const auto& [limit, says] : limits) {
      SCOPED_TRACE(limit);
      if (!command.format.empty()) {
        write_file(target, earlier_report);
        ToolRun cut;
        {
          const FileSizeLimit full_disk(limit);
          cut = run(plus(command.arguments, {"--output", target.string()}));
        }
        expect_one_failure_line(cut, says);
        EXPECT_EQ(read_file(target.string()), earlier_report);
        std::filesystem::remove(target);
      }
      if (command.format != "xlsx") {
        ToolRun printed;
        {
          const FileSizeLimit full_disk(limit);
          printed = run(command.arguments, (folder / "stdout").string());
        }
        expect_one_failure_line(printed, says);
        std::filesystem::remove(folder / "stdout");
      }
    }
    EXPECT_EQ(files(), std::vector<std::string>{good.filename().string()});
    std::filesystem::remove(good);
  }
}

}  // namespace
