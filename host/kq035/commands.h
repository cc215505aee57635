// The tool's commands, each answering its exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/demo/demo_data.h"
#include "host/kq035/connection_options.h"
#include "host/kq035/messages.h"
#include "host/kq035/period.h"
#include "report/employee_scorer.h"

namespace kq::tool {

struct CommonOptions {
  ConnectionOptions connection;
  std::string module_path;   // empty: the module of the tool's installation
  std::string operator_id = "kq035";
  report::EngineKind engine = report::default_engine;  // of month and explain
};

enum class ExplainFormat { text, json };
enum class CheckFormat { text, json };
enum class MonthFormat { table, csv, json, xlsx, html, row_stream };

struct MonthOptions {
  int jobs = 0;  // 0: the number of cores
  MonthFormat format = MonthFormat::table;
  std::string output;                  // a file in place of stdout; needed for xlsx
  bool byte_order_mark = false;        // csv only
  std::vector<std::string> employees;  // only these, when given
};

struct YearOptions {
  int jobs = 0;  // 0: the number of cores
  std::string format = "table";  // table, csv, json or xlsx
  std::string output;            // a file in place of stdout; needed for xlsx
  bool byte_order_mark = false;  // csv only
};

struct ServeOptions {
  std::string listen = "127.0.0.1:8035", token_file, tls_cert, tls_key;
  int jobs = 0;
  report::EngineKind engine = report::default_engine;
};

int score_command(const CommonOptions& options, const std::string& employee, const Period& period);
// `employee_gbk`: the id as the database holds it.
int explain_command(const CommonOptions& options, const std::string& employee_gbk, const Period& period,
                    ExplainFormat format);
int exempt_command(const CommonOptions& options, const std::string& employee);

int month_command(const CommonOptions& options, const Period& period, const MonthOptions& month);
// Scores the period with both engines and lists every employee whose answer or explanation
// differs; 0 when none does.
int verify_command(const CommonOptions& options, const Period& period, const MonthOptions& month);
// Every employee's answer for each calendar month of the year, scored one month at a time.
int year_command(const CommonOptions& options, int year, const YearOptions& year_options);
// Fills a database with demo data; one that kq035 did not fill only with `replace`.
int demo_command(const CommonOptions& options, const demo::DemoOptions& demo_options, bool replace);
int db_command(const std::string& action);
// Reads the database in one read-only snapshot and lists every finding, most severe first: 0 when
// there is none (or notes only), 2 with warnings, 3 with errors.
int check_command(const CommonOptions& options, CheckFormat format);

struct RulesTryOptions {
  std::string file;                       // the rules, as CSV
  std::optional<std::string> full_score;  // in place of kqgl_qqfs's
  std::string format = "table";           // table, csv, json or xlsx
  std::string output;                     // a file in place of stdout; needed for xlsx
};
// Each kind's rules and what they give for the counts 0 to 10.
int rules_show_command(const CommonOptions& options);
// Scores the period with the table's rules and with the file's, inside one read-only snapshot, and
// lists each employee's current answer, the new one and the difference.
int rules_try_command(const CommonOptions& options, const RulesTryOptions& tried, const Period& period);
int serve_command(const CommonOptions& options, const ServeOptions& serve);

int call_command(const CommonOptions& options, const std::string& name, const std::vector<std::string>& items,
                 const std::string& menu);
int datekey_command(const CommonOptions& options, const std::string& datetime);
int version_command(const CommonOptions& options);
int interface_command(const CommonOptions& options);

// The module's path: the option, else the module of the tool's installation.
std::string module_path_of(const CommonOptions& options);

}  // namespace kq::tool
