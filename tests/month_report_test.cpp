// kq035 month's outputs of the month sheet: the XLSX workbook read back with openpyxl and
// checked against the JSON of the same month, and the options that choose what is written where.
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "host/demo/demo_data.h"
#include "report/legend.h"
#include "tests/support/test_database.h"
#include "tests/support/tool_run.h"

namespace kq::test {
namespace {

constexpr int demo_employees = 20;  // E0003 is exempt, E0020 has no shift

// A command's output, read through popen; closed with its owner unless close() was called.
class CommandPipe {
 public:
  explicit CommandPipe(const std::string& command) : pipe_(popen(command.c_str(), "r")) {}
  ~CommandPipe() {
    if (pipe_ != nullptr) pclose(pipe_);
  }
  CommandPipe(const CommandPipe&) = delete;
  CommandPipe& operator=(const CommandPipe&) = delete;

  std::string read_all() const {
    std::string text;
    char buffer[4096];
    if (pipe_ == nullptr) return text;
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe_)) > 0;) text.append(buffer, got);
    return text;
  }
  // The command's exit status.
  int close() {
    const int status = pclose(pipe_);
    pipe_ = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  FILE* pipe_;
};

// A command made of the tests' own paths only, its stderr with its stdout.
ToolRun run_command(const std::string& command) {
  CommandPipe pipe(command + " 2>&1");
  ToolRun run;
  run.out = pipe.read_all();
  run.status = pipe.close();
  return run;
}

void write_file(const std::string& path, std::string_view text) {
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() { std::remove(path.c_str()); }
};

class MonthReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::write_demo_database({demo_employees, 2, 2007, 2007, 1},
                              [this](std::string_view statement) { database.exec(statement); });
  }

  ToolRun month(std::vector<std::string> options) const {
    options.insert(options.begin(), {"month", "--month", "2007-01", "--jobs", "2"});
    return run_tool(with_server(std::move(options), database.name()));
  }

  TestDatabase database;
};

TEST_F(MonthReportTest, WorkbookReadBackHasTheMonthsCellsFillsAndNumbers) {
  database.assign("=HYPERLINK(\"http://x\")", "B01");  // a text, never a formula
  database.assign(std::string("E0001\0X", 7), "B01");   // not scored: failed
  const TempFile json, workbook, looks;
  const RemovedAtEnd xlsx{workbook.path + ".xlsx"};  // openpyxl reads only files named so
  const ToolRun json_run = month({"--format", "json"});
  const ToolRun xlsx_run = month({"--format", "xlsx", "--output", xlsx.path});
  EXPECT_EQ(json_run.status, 1) << json_run.err;  // the failed one
  EXPECT_EQ(xlsx_run.status, 1) << xlsx_run.err;
  EXPECT_EQ(xlsx_run.out, "");
  write_file(json.path, json_run.out);
  write_file(looks.path, report::looks_json());
  const ToolRun check = run_command(std::string(KQ_PYTHON) + " " + KQ_XLSX_CHECK + " " + xlsx.path + " " + json.path +
                                    " " + looks.path);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("22 employees, 31 days: 0 failures"), std::string::npos) << check.out;
}

// The workbook as LibreOffice Calc prints it: the grid's first page holds the head, the first
// employees and the whole legend, for more employees than a page holds.
TEST_F(MonthReportTest, WorkbookPrintsWithTheLegendOnTheGridsFirstPage) {
  demo::write_demo_database({100, 2, 2007, 2007, 1}, [this](std::string_view statement) { database.exec(statement); });
  const TempFile workbook;
  const RemovedAtEnd xlsx{workbook.path + ".xlsx"};
  ASSERT_EQ(month({"--output", xlsx.path}).status, 0);
  const ToolRun printed = run_command(std::string(KQ_WORKBOOK_FIRST_PAGE) + " " + xlsx.path);
  ASSERT_EQ(printed.status, 0) << printed.out;
  for (const char* part : {"days 2007-01-01 to 2007-01-31", "Page 1 of", "employee", "answer", "legend", "E0001",
                                  "every expected punch", "holiday", "not a working day", "not walked"}) {
    EXPECT_NE(printed.out.find(part), std::string::npos) << part << " not on the first page:\n" << printed.out;
  }
  // The punches print with their heads on a page of their own, filtered to those not on time.
  const ToolRun punches = run_command(std::string(KQ_WORKBOOK_FIRST_PAGE) + " " + xlsx.path + " 'punches 2007-01-01'");
  ASSERT_EQ(punches.status, 0) << punches.out;
  for (const char* part : {"punches 2007-01-01 to 2007-01-31", "employee", "expected", "verdict", "minutes late or early",
                           "E0001", "missing"}) {
    EXPECT_NE(punches.out.find(part), std::string::npos) << part << " not on the punches' first page:\n" << punches.out;
  }
  EXPECT_EQ(punches.out.find("on time"), std::string::npos) << punches.out;
}

// The page keeps no list of states of its own: it reads the legend's table and colours that the
// tool puts into it.
TEST_F(MonthReportTest, PageCarriesTheLegendTable) {
  const ToolRun page = month({"--format", "html"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_NE(page.out.find("<script type=\"application/json\" id=\"kq-looks\">" + report::looks_json() + "</script>"),
            std::string::npos);
  EXPECT_NE(page.out.find(report::looks_css()), std::string::npos);
  EXPECT_EQ(page.out.find("<meta name=\"kq035-looks\">"), std::string::npos);
}

TEST_F(MonthReportTest, OptionsChooseWhatIsWrittenWhere) {
  const ToolRun csv = month({"--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;

  const ToolRun with_mark = month({"--format", "csv", "--bom"});
  EXPECT_EQ(with_mark.out, "\xEF\xBB\xBF" + csv.out);

  const TempFile file;
  const ToolRun to_file = month({"--format", "csv", "--output", file.path});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(file.path), csv.out);

  // Without --format the file's extension chooses.
  const RemovedAtEnd named_csv{file.path + ".CSV"}, named_xlsx{file.path + ".xlsx"};
  EXPECT_EQ(month({"--output", named_csv.path}).status, 0);
  EXPECT_EQ(read_file(named_csv.path), csv.out);
  EXPECT_EQ(month({"--output", named_xlsx.path}).status, 0);
  EXPECT_EQ(read_file(named_xlsx.path).substr(0, 4), std::string("PK\x03\x04", 4));

  const ToolRun some = month({"--format", "csv", "--employee", "E9999", "--employee", "E0002", "--employee", "E0001"});
  EXPECT_EQ(some.status, 0) << some.err;
  const std::string head = csv.out.substr(0, csv.out.find('\n') + 1);
  const auto row_of = [&csv](const std::string& id) {
    const std::size_t at = csv.out.find("\n" + id + ",") + 1;
    return csv.out.substr(at, csv.out.find('\n', at) + 1 - at);
  };
  EXPECT_EQ(some.out.substr(0, head.size() + row_of("E0001").size() + row_of("E0002").size()),
            head + row_of("E0001") + row_of("E0002"));
  EXPECT_NE(some.out.find("\nE9999,"), std::string::npos);
  EXPECT_NE(some.out.find(",unscheduled,"), std::string::npos);
  EXPECT_EQ(std::count(some.out.begin(), some.out.end(), '\n'), 4);
  EXPECT_NE(some.err.find("no record of E9999 in this database: is the id right?"), std::string::npos) << some.err;
  EXPECT_EQ(some.err.find("E0001"), std::string::npos) << some.err;

  struct Refused {
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Refused> refused{
      {{"--format", "xlsx"}, "--output"},
      {{"--format", "json", "--bom"}, "--bom"},
      {{"--format", "xlsx", "--output", "/nonexistent/kq035/month.xlsx"}, "/nonexistent/kq035/month.xlsx"},
      {{"--format", "csv", "--output", "/nonexistent/kq035/month.csv"}, "/nonexistent/kq035/month.csv"},
      {{"--format", "table", "--output", "month.xlsx"}, "--format table contradicts --output month.xlsx"},
      {{"--format", "xlsx", "--output", "month.json"}, "--format xlsx contradicts --output month.json"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.says);
    const ToolRun run = month(r.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
  }
}

// kq035 year: each cell is the answer kq035 month gives for that calendar month, the totals are
// the months' counts added up, and CSV says the same as JSON.
TEST_F(MonthReportTest, YearIsEachMonthAsAHostScoresIt) {
  const auto run_year = [this](std::vector<std::string> options) {
    options.insert(options.begin(), {"year", "--year", "2007", "--jobs", "2"});
    return run_tool(with_server(std::move(options), database.name()));
  };
  const ToolRun as_json = run_year({"--format", "json"});
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  const nlohmann::json year = nlohmann::json::parse(as_json.out);
  EXPECT_EQ(year["year"], 2007);
  ASSERT_EQ(year["employees"].size(), static_cast<std::size_t>(demo_employees));
  for (int number = 1; number <= 12; ++number) {
    const std::string name = std::string(number < 10 ? "2007-0" : "2007-") + std::to_string(number);
    const ToolRun month_run = run_tool(with_server({"month", "--month", name, "--format", "json"}, database.name()));
    std::map<std::string, nlohmann::json> by_employee;
    for (const nlohmann::json& row : nlohmann::json::parse(month_run.out)) by_employee[row["employee"]] = row;
    for (const nlohmann::json& row : year["employees"]) {
      SCOPED_TRACE(row["employee"].get<std::string>() + " " + name);
      const nlohmann::json& cell = row["months"][number - 1];
      EXPECT_EQ(cell["month"], name);
      // An employee the month does not list is not scored that month.
      const auto listed = by_employee.find(row["employee"]);
      if (listed == by_employee.end()) {
        EXPECT_TRUE(cell["answer"].is_null());
        continue;
      }
      const nlohmann::json& scored = listed->second;
      EXPECT_EQ(cell["answer"], scored["answer"]);
      EXPECT_EQ(cell["status"], scored["status"]);
      for (const char* count : {"late", "early", "missed"}) EXPECT_EQ(cell[count], scored[count]) << count;
    }
  }
  for (const nlohmann::json& row : year["employees"]) {
    for (const char* count : {"late", "early", "missed"}) {
      int64_t total = 0;
      for (const nlohmann::json& cell : row["months"]) total += cell.value(count, 0);
      EXPECT_EQ(row[count], total) << row["employee"] << " " << count;
    }
  }
  const ToolRun as_csv = run_year({"--format", "csv"});
  EXPECT_EQ(as_csv.out.substr(0, as_csv.out.find('\n')),
            "employee,2007-01,2007-02,2007-03,2007-04,2007-05,2007-06,2007-07,2007-08,2007-09,2007-10,2007-11,2007-12,"
            "late,early,missed");
  const nlohmann::json& first = year["employees"][0];
  std::string line = first["employee"];
  for (const nlohmann::json& cell : first["months"]) line += "," + cell.value("answer", std::string());
  for (const char* count : {"late", "early", "missed"}) line += "," + std::to_string(first[count].get<int64_t>());
  line += "\n";
  EXPECT_NE(as_csv.out.find("\n" + line), std::string::npos) << line;
  const ToolRun unwritable = run_year({"--output", "/nonexistent/kq035/2007.csv"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write /nonexistent/kq035/2007.csv"), std::string::npos) << unwritable.err;
}

// The year's workbook says what kq035 year --format json says, read back with openpyxl, and
// prints its grid with the legend and the totals' heads on the first page.
TEST_F(MonthReportTest, YearWorkbookReadsLikeTheYear) {
  const auto run_year = [this](std::vector<std::string> options) {
    options.insert(options.begin(), {"year", "--year", "2007", "--jobs", "2"});
    return run_tool(with_server(std::move(options), database.name()));
  };
  const TempFile json, looks, file;
  const RemovedAtEnd workbook{file.path + ".xlsx"};
  const ToolRun as_json = run_year({"--format", "json"});
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  ASSERT_EQ(run_year({"--output", workbook.path}).status, 0);
  write_file(json.path, as_json.out);
  write_file(looks.path, report::looks_json());
  const ToolRun check = run_command(std::string(KQ_PYTHON) + " " + KQ_YEAR_XLSX_CHECK + " " + workbook.path + " " +
                                    json.path + " " + looks.path);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find(std::to_string(demo_employees) + " employees: 0 failures"), std::string::npos) << check.out;
  const ToolRun printed = run_command(std::string(KQ_WORKBOOK_FIRST_PAGE) + " " + workbook.path);
  ASSERT_EQ(printed.status, 0) << printed.out;
  for (const char* part : {"year 2007", "Page 1 of", "employee", "2007-01", "2007-12", "missed", "legend", "E0001", "exempt"}) {
    EXPECT_NE(printed.out.find(part), std::string::npos) << part << " not on the first page:\n" << printed.out;
  }
}

}  // namespace
}  // namespace kq::test
