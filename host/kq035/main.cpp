// kq035: the command-line host of the attendance module. Parses the command line and runs the
// chosen command; every failure ends in one line on stderr.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <optional>

#include "data/text_encoding.h"
#include "host/kq035/commands.h"
#include "host/kq035/help_formatter.h"
#include "host/kq035/messages.h"
#include "host/kq035/parse_errors.h"
#include "host/kq035/reader_language.h"
#include "host/kq035/tool_error.h"
#include "report/employee_key.h"
#include "report/translation.h"

namespace {

// The month format a file name's extension names ("table" for .txt), "" for any other.
std::string format_of_extension(const std::string& file) {
  // A dot counts when no slash follows it: "out.d/month" has no extension, "out/Month.XLSX" gives
  // "xlsx".
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return "";
  std::string extension = file.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "txt") return "table";
  if (extension == "htm") return "html";
  for (const char* format : {"csv", "json", "xlsx", "html"}) {
    if (extension == format) return format;
  }
  return "";
}

using namespace kq::tool;

// --format, else the format the --output file's extension names, else the option's default; a
// --format that contradicts the extension is refused rather than written under a misleading name.
std::string chosen_format(const CLI::Option& option, const std::string& format, const std::string& output) {
  const std::string by_extension = format_of_extension(output);
  if (by_extension.empty()) return format;
  // A count of 0 means that format is still the default, so the extension decides: "--output
  // a.csv" alone gives csv. With "--format json" as well, csv and json differ and the command
  // stops.
  if (option.count() == 0) return by_extension;
  if (by_extension != format) {
    throw ToolError(kq::report::tr_format("--format {format} contradicts --output {output} (a .{extension} file): leave "
                                          "--format out or name the file for it",
                                          fmt::arg("format", format), fmt::arg("output", output), fmt::arg("extension", by_extension)));
  }
  return format;
}

// Kept in English here and looked up when the help is shown, so the text is also the catalog's
// key: a change here needs the same change there.
constexpr char exit_codes[] =
    N_("Exit codes: 0 a score, 3 exempt (免签人员), 4 unscheduled (未排班), 5 no answer (the server refused a\n"
       "statement or the connection was lost), 1 an error of the tool or its options.");

// A count of worker processes: a whole number of 1 or more.
const CLI::Validator worker_count(
    [](std::string& value) {
      // An empty text is the library's sign for an accepted value. "4" passes; "4x" stops before
      // the end of the text, and "0" or "-2" is below 1.
      int count = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (error == std::errc() && end == value.data() + value.size() && count >= 1) return std::string();
      return kq::report::tr_format("{value} is not a whole number of at least 1", fmt::arg("value", value));
    },
    "POSITIVE");

// The variables behind the period options. One object serves several commands, each of which
// declares the options on its own parser with add_to and reads the result with period().
struct PeriodOptions {
  std::string month, from, to;
  int max_years = 5;

  void add_to(CLI::App& command) {
    auto* month_option = command.add_option("--month", month, "the month, YYYY-MM");
    auto* from_option = command.add_option("--from", from, "the first date, YYYY-MM-DD");
    auto* to_option = command.add_option("--to", to, "the last date, YYYY-MM-DD");
    // The parser enforces that --month excludes the two dates and that --from and --to come
    // together. The case where none of them was given is left to period().
    month_option->excludes(from_option)->excludes(to_option);
    from_option->needs(to_option);
    to_option->needs(from_option);
    command.add_option("--max-years", max_years, "the longest period accepted, in years")
        ->capture_default_str()
        ->check(CLI::Range(1, 9999));
  }

  // Called from the runners, after parsing. Testing from alone is enough, since the parser has
  // refused it without --to. The length is checked whichever form was used.
  Period period() const {
    const Period chosen = [this] {
      if (!month.empty()) return month_period(month);
      if (!from.empty()) return date_period(from, to);
      throw ToolError(kq::report::tr("give the period with --month YYYY-MM or --from DATE --to DATE"));
    }();
    check_period_length(chosen, max_years);
    return chosen;
  }
};

// A required option still accepts an empty word, so emptiness is tested here. Returns the caller's
// own string, which must outlive the reference.
const std::string& employee_id(const std::string& employee) {
  if (employee.empty()) throw ToolError(kq::report::tr("the employee id is empty"));
  return employee;
}

// The id to explain as the database holds it (GBK): EMPLOYEE, or the bytes of --key.
std::string explained_id(const std::string& employee, const std::string& key) {
  // EMPLOYEE passes through a conversion that turns what does not fit into "?"; --key skips it, so
  // it can name an id whose bytes cannot be typed as text. With neither given, employee_id refuses
  // the empty string.
  if (key.empty()) return kq::to_gbk(employee_id(employee));
  const std::optional<std::string> id = kq::report::employee_of_key(key);
  if (!id) throw ToolError(kq::report::tr_format("--key {key}: give the id's bytes as hex digits, two per byte", fmt::arg("key", key)));
  return *id;
}

// The parser writes through references into options, so options must live as long as app. These
// are declared on the top-level parser and not on each command; the fallthrough set in Cli lets
// them follow the command's name too.
void add_connection_options(CLI::App& app, CommonOptions& options) {
  ConnectionOptions& connection = options.connection;
  // The short forms are the mariadb client's, so -h is the host and help is --help (or -?).
  app.add_option("-h,--host", connection.host, "the server's host (no demo server then)");
  app.add_option("-P,--port", connection.port, "the server's TCP port");
  app.add_option("-S,--socket", connection.socket, "the server's Unix socket");
  app.add_option("-u,--user", connection.user, "the user name");
  app.add_option("-D,--database", connection.database, "the attendance database");
  app.add_option("--defaults-file", connection.defaults_file, "an option file read by the client library");
  app.add_flag("-p,--password", connection.ask_password, "ask for the password (else MYSQL_PWD or the option file)");
  const auto seconds = CLI::Range(1u, 86400u);
  app.add_option("--read-timeout", connection.limits.read_timeout, "seconds to wait for a reply of the server (or a send)")
      ->capture_default_str()->check(seconds);
  app.add_option("--statement-timeout", connection.limits.statement_timeout, "seconds a statement may run")
      ->capture_default_str()->check(seconds);
  app.add_option("--lock-wait-timeout", connection.limits.lock_wait_timeout,
                 "seconds a statement may wait for a table or row lock")->capture_default_str()->check(seconds);
  app.add_option("--module", options.module_path,
                 kq::report::tr_format("the module to load (default: the installed {file})", fmt::arg("file", KQ_MODULE_FILE)));
  app.add_option("--operator", options.operator_id, "the operator id passed to the module")->capture_default_str();
}

// A password given on the command line would be visible to every user: refused before parsing.
void refuse_password_values(int argc, char** argv) {
  // Starts at 1 to pass over the program's name, and stops at "--", after which words are plain
  // arguments.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return;
    // "--password=" is 11 characters long. "-p" alone is allowed, while "-pabc" is longer than 2
    // and refused; "-P3306" differs by case. The message leaves the argument out.
    if (argument.substr(0, 11) == "--password=" || (argument.size() > 2 && argument.substr(0, 2) == "-p")) {
      throw ToolError(kq::report::tr("-p/--password takes no value: it asks for the password (or set MYSQL_PWD, or use --defaults-file)"));
    }
  }
}

// The words that follow -p: a password typed after it by habit must never be shown again.
std::vector<std::string> words_after_password_flag(int argc, char** argv, const std::vector<std::string>& commands) {
  // For "-p abc score" the list is "abc". A command's name or an option after -p is taken for what
  // it is: "-p score" gives an empty list.
  std::vector<std::string> words;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view flag = argv[i], next = argv[i + 1];
    if (flag == "--") break;
    if ((flag == "-p" || flag == "--password") && !next.empty() && next.front() != '-' &&
        std::find(commands.begin(), commands.end(), next) == commands.end()) {
      words.emplace_back(next);
    }
  }
  return words;
}

using Runner = std::function<int()>;

// The whole command line: the parser, the variables it fills and a runner for each command.
// Options hold references to the members and runners hold this, so the object must stay where it
// was built. Commands share members such as employee, engine and period; that works because one
// command runs per process.
struct Cli {
  CLI::App app{N_("kq035: the command-line host of the attendance module 035")};
  CommonOptions options;
  PeriodOptions period;
  // explain and check share format, whose default is text; month has month_format because its
  // default is table.
  std::string employee, key, format = "text", month_format = "table", action, name, datetime, menu;
  std::vector<std::string> items;
  MonthOptions month_options;
  bool verify = false;
  std::string engine = kq::report::engine_name(kq::report::default_engine);
  // Points into app; kept so that a runner can ask whether the option was typed or its variable
  // still holds the default.
  CLI::Option* jobs_option = nullptr;
  CLI::Option* month_format_option = nullptr;
  CLI::Option* year_format_option = nullptr;
  YearOptions year_options;
  int year_number = 0;
  kq::demo::DemoOptions demo;
  ServeOptions serve;
  RulesTryOptions rules_try;
  std::string full_score;
  CLI::Option* full_score_option = nullptr;
  bool row_stream = false;
  bool demo_replace = false;
  // The commands that can run, in order of declaration. The group "rules" has no entry of its own;
  // its show and try do.
  std::vector<std::pair<CLI::App*, Runner>> commands;

  // Order matters: a subcommand copies the help flag, formatter and fallthrough setting when it is
  // created, so these come before the commands. The help flag also has to give up the library's -h
  // before the connection options claim it for the host.
  Cli() {
    app.formatter(translated_help_formatter());
    app.set_help_flag("-?,--help", "print this help and exit");
    app.set_version_flag("--version", "kq035 " KQ_PROJECT_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    add_connection_options(app, options);
    add_scoring_commands();
    add_database_commands();
    add_routine_commands();
  }

  // The runner is stored, not called: it reads the variables once parsing has filled them.
  CLI::App* command(const char* command_name, const char* description, Runner runner) {
    CLI::App* sub = app.add_subcommand(command_name, description);
    commands.emplace_back(sub, std::move(runner));
    return sub;
  }

  void add_scoring_commands() {
    CLI::App* score = command("score", "an employee's attendance score, as the module answers it",
                              [this] { return score_command(options, employee_id(employee), period.period()); });
    score->add_option("EMPLOYEE", employee, "the employee id")->required();
    period.add_to(*score);
    score->footer(exit_codes);
    CLI::App* explain = command("explain", "why the score is what it is", [this] {
      // The dereference relies on add_engine_option, whose check lets the parser accept known
      // engine names and no others.
      options.engine = *kq::report::engine_named(engine);
      return explain_command(options, explained_id(employee, key), period.period(),
                             format == "json" ? ExplainFormat::json : ExplainFormat::text);
    });
    // Declared before EMPLOYEE so that EMPLOYEE can exclude it. EMPLOYEE is not marked required,
    // as --key may stand in for it.
    auto* key_option = explain->add_option("--key", key, "the employee id's bytes in hex, in place of EMPLOYEE");
    explain->add_option("EMPLOYEE", employee, "the employee id")->excludes(key_option);
    explain->add_option("--format", format, "text or json")->capture_default_str()->check(CLI::IsMember({"text", "json"}));
    period.add_to(*explain);
    add_engine_option(*explain);
    explain->footer(exit_codes);
    CLI::App* exempt = command("exempt", "whether an employee is exempt from clocking (1 or 0)",
                               [this] { return exempt_command(options, employee_id(employee)); });
    exempt->add_option("EMPLOYEE", employee, "the employee id")->required();
  }

  void add_database_commands() {
    CLI::App* month = command("month", "every employee's score over the period, in parallel", [this] {
      // --row-stream skips the choice by extension. Otherwise the format is settled before
      // --verify is looked at, so a contradiction between --format and --output is refused there
      // too.
      month_options.format = row_stream ? MonthFormat::row_stream : chosen_month_format();
      // A typed --jobs 0 is refused; an untouched option keeps its default, which this test leaves
      // alone.
      if (jobs_option->count() != 0 && month_options.jobs < 1) throw ToolError(kq::report::tr("--jobs must be at least 1"));
      options.engine = *kq::report::engine_named(engine);
      if (verify) return verify_command(options, period.period(), month_options);
      return month_command(options, period.period(), month_options);
    });
    period.add_to(*month);
    jobs_option = month->add_option("--jobs", month_options.jobs, "worker processes (default: the number of cores, at most the server's free connections)");
    month_format_option = month->add_option("--format", month_format,
                      "table, csv, json, xlsx (needs --output FILE.xlsx) or html (the page as one file); without it, "
                      "the --output file's extension (.txt .csv .json .xlsx .html) chooses")
        ->capture_default_str()
        ->check(CLI::IsMember({"table", "csv", "json", "xlsx", "html"}));
    month->add_option("--output", month_options.output, "write the report to this file instead of stdout");
    month->add_flag("--bom", month_options.byte_order_mark, "csv: a UTF-8 byte-order mark first (for Excel on Windows)");
    // Takes one word per --employee; otherwise the option would go on swallowing the words after
    // it.
    month->add_option("--employee", month_options.employees, "only this employee (repeatable)")->allow_extra_args(false);
    add_engine_option(*month);
    month->add_flag("--verify", verify,
                    "score with both engines and list every employee whose answer or explanation differs (exit 1 if any)");
    month->footer("Exit codes: 0 every employee scored, 1 an error, or employees that could not be scored.");
    // How kq035 serve reads a month from its child run: each employee's rows as they are done.
    month->add_flag("--row-stream", row_stream)->group("");
    CLI::App* year = command("year", "every employee's answer for each month of a year, with the year's totals", [this] {
      // The chosen format is written back into the variable the option filled, since year_command
      // receives it inside year_options.
      year_options.format = chosen_format(*year_format_option, year_options.format, year_options.output);
      options.engine = *kq::report::engine_named(engine);
      return year_command(options, year_number, year_options);
    });
    year->add_option("--year", year_number, "the calendar year, e.g. 2007")->required()->check(CLI::Range(100, 9999));
    // Checked while parsing, so a bad count is a parse error; month checks its own count in the
    // runner.
    year->add_option("--jobs", year_options.jobs, "worker processes (default: the number of cores)")->check(worker_count);
    year_format_option = year->add_option("--format", year_options.format,
                                          "table, csv, json or xlsx (needs --output FILE.xlsx); without it, the --output "
                                          "file's extension chooses")
                             ->capture_default_str()
                             ->check(CLI::IsMember({"table", "csv", "json", "xlsx"}));
    year->add_option("--output", year_options.output, "write the report to this file instead of stdout");
    year->add_flag("--bom", year_options.byte_order_mark, "csv: a UTF-8 byte-order mark first (for Excel on Windows)");
    add_engine_option(*year);
    CLI::App* serve_line = command("serve", "the month page in a browser, from a local web server", [this] {
      serve.engine = *kq::report::engine_named(engine);
      return serve_command(options, serve);
    });
    serve_line->add_option("--listen", serve.listen, "ADDRESS:PORT")->capture_default_str();
    serve_line->add_option("--token-file", serve.token_file, "read the access token from this file's first line");
    auto* tls_cert = serve_line->add_option("--tls-cert", serve.tls_cert, "serve HTTPS with this PEM certificate (chain)");
    auto* tls_key = serve_line->add_option("--tls-key", serve.tls_key, "the PEM private key of --tls-cert");
    // Either option alone is refused: a certificate is of no use without its key.
    tls_cert->needs(tls_key);
    tls_key->needs(tls_cert);
    serve_line->add_option("--jobs", serve.jobs, "worker processes of a month (default: the number of cores)")->check(worker_count);
    add_engine_option(*serve_line);
    CLI::App* demo_command_line = command("demo", "(re)creates the demo database", [this] { return demo_command(options, demo, demo_replace); });
    demo_command_line->add_option("--employees", demo.employees, "employees")->capture_default_str()->check(CLI::Range(1, 1000000));
    demo_command_line->add_option("--months", demo.months, "months from January 2007")->capture_default_str()->check(CLI::Range(1, 1200));
    demo_command_line->add_option("--seed", demo.seed, "the random seed")->capture_default_str();
    demo_command_line->add_flag("--replace", demo_replace,
                                "also fill a database that kq035 did not fill: its attendance tables are dropped");
    CLI::App* check = command("check", "what in the attendance database makes answers wrong, and how to mend it", [this] {
      return check_command(options, format == "json" ? CheckFormat::json : CheckFormat::text);
    });
    check->add_option("--format", format, "text or json")->capture_default_str()->check(CLI::IsMember({"text", "json"}));
    check->footer("Exit codes: 0 no finding (or notes only), 2 warnings (answers may surprise), 3 errors (answers are "
                  "wrong or \"\"), 1 an error of the tool or its options.");
    add_rules_commands();
    CLI::App* db = command("db", "the private demo server: start, stop or status", [this] { return db_command(action); });
    db->add_option("ACTION", action, "start, stop or status")->required()->check(CLI::IsMember({"start", "stop", "status"}));
    db->footer("Exit codes: 0 done (status: the server is running), 1 an error, 3 status: the server is not running.");
  }

  // The rules lab: the table's rules at a glance, and what other rules would make of a period.
  void add_rules_commands() {
    // Added without command(), since "rules" alone has nothing to run: it needs show or try after
    // it. Its fallthrough passes options such as --host up to the top-level parser.
    CLI::App* rules = app.add_subcommand("rules", "the score rules: show them, or try others on a period");
    rules->require_subcommand(1);
    rules->fallthrough();
    CLI::App* show = rules->add_subcommand("show", "each kind's rules and what they give for the counts 0 to 10");
    commands.emplace_back(show, [this] { return rules_show_command(options); });
    CLI::App* tried = rules->add_subcommand("try", "score the period with the rules of a CSV file in place of kqgl_fsgz's");
    commands.emplace_back(tried, [this] {
      // Copied when typed, so that otherwise rules_try.full_score keeps its initial state.
      if (full_score_option->count() != 0) rules_try.full_score = full_score;
      return rules_try_command(options, rules_try, period.period());
    });
    tried->add_option("FILE", rules_try.file, "the rules: a CSV file with the columns kind,condition,sign,amount")->required();
    full_score_option = tried->add_option("--full-score", full_score, "the full-attendance score in place of kqgl_qqfs's");
    tried->add_option("--format", rules_try.format, "table, csv, json or xlsx (needs --output FILE.xlsx)")
        ->capture_default_str()
        ->check(CLI::IsMember({"table", "csv", "json", "xlsx"}));
    tried->add_option("--output", rules_try.output, "write the comparison to this file instead of stdout");
    period.add_to(*tried);
    tried->footer("Exit codes: 0 every employee scored both ways, 1 an error, or employees that could not be scored.");
  }

  // How month and explain read the database: the month snapshot, or the module's own reads.
  void add_engine_option(CLI::App& sub) {
    // Each command that calls this binds the same engine variable. The accepted names come from
    // engine_names(), so an engine added there is accepted here without a change.
    sub.add_option("--engine", engine,
                   "snapshot (a whole company's month in a few statements) or module (its own statements, one "
                   "employee at a time)")
        ->capture_default_str()
        ->check(CLI::IsMember(kq::report::engine_names()));
  }

  void add_routine_commands() {
    CLI::App* call = command("call", "the module's dispatcher: a service by name with its items",
                             [this] { return call_command(options, name, items, menu); });
    call->add_option("NAME", name, "the service name")->required();
    call->add_option("ITEM", items, "the service's items");
    call->add_option("--menu", menu, "the menu text passed along");
    CLI::App* datekey = command("datekey", "the module's date key of a datetime",
                                [this] { return datekey_command(options, datetime); });
    datekey->add_option("DATETIME", datetime, "\"2007-01-23 08:30:00\" or 2007-01-23")->required();
    command("version", "the module's version text", [this] { return version_command(options); });
    command("interface", "the module's interface declarations", [this] { return interface_command(options); });
  }

  // Adds the parent's name for nested commands, so "rules" is known although it has no runner. It
  // comes up twice, once for show and once for try, which does no harm in a list that is only
  // searched.
  std::vector<std::string> command_names() const {
    std::vector<std::string> names;
    for (const auto& entry : commands) {
      names.push_back(entry.first->get_name());
      if (entry.first->get_parent() != &app) names.push_back(entry.first->get_parent()->get_name());
    }
    return names;
  }

  // The month's format, from --format or the --output file's extension.
  MonthFormat chosen_month_format() {
    month_format = chosen_format(*month_format_option, month_format, month_options.output);
    if (month_format == "csv") return MonthFormat::csv;
    if (month_format == "json") return MonthFormat::json;
    if (month_format == "xlsx") return MonthFormat::xlsx;
    if (month_format == "html") return MonthFormat::html;
    // What is left is "table": the option's check and format_of_extension admit five names between
    // them.
    return MonthFormat::table;
  }

  int run() {
    // For "rules try" the entry for try is the one marked as parsed. The return after the loop is
    // not reached after a successful parse, because a command is required.
    for (auto& [sub, runner] : commands) {
      if (sub->parsed()) return runner();
    }
    return 1;
  }
};

// The first word when it names no command ("kq035 mnth"), which the parser would only report as
// a missing command.
std::optional<std::string> unknown_command(int argc, char** argv, const std::vector<std::string>& names) {
  // With an option first ("-u me mnth") it is not clear which word was meant as the command, so
  // the parser's own message stands.
  if (argc < 2 || argv[1][0] == '-') return std::nullopt;
  if (std::find(names.begin(), names.end(), argv[1]) != names.end()) return std::nullopt;
  return std::string(argv[1]);
}

// Help goes to stdout; a mistake on the command line is one line on stderr.
int parse_error(const Cli& cli, const CLI::ParseError& error, int argc, char** argv) {
  // The library reports --help and --version as exceptions with exit code 0; exit() prints their
  // text.
  if (error.get_exit_code() == 0) {
    cli.app.exit(error);
    finish_output();
    return 0;
  }
  // Tried before the parser's text: for "kq035 mnth" it names the word, while "kq035 score --bad"
  // starts with a known command and goes on to the message below.
  if (const auto word = unknown_command(argc, argv, cli.command_names())) {
    warn(kq::report::tr_format("no command {word} (kq035 --help lists the commands)",
                               fmt::arg("word", *word)));
    return 1;
  }
  warn(kq::report::tr_format("{error} (kq035 --help lists the options)", fmt::arg("error", reader_parse_error(error.what()))));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // First, because building Cli already translates texts, such as the help labels and the
  // description of --module.
  follow_reader_language();
  try {
    // Before parsing, since a parser's message could repeat the argument.
    refuse_password_values(argc, argv);
    Cli cli;
    // Needs the command names, so it follows the building of Cli; it comes before parsing, whose
    // errors may quote a word typed after -p.
    hide_in_messages(words_after_password_flag(argc, argv, cli.command_names()));
    // A ParseError is a std::exception too; it is caught here, while cli still exists, because the
    // help is printed from it.
    try {
      cli.app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      return parse_error(cli, error, argc, argv);
    }
    const int status = cli.run();
    // Inside the try, so an exception thrown here ends in exit code 1 and not in the command's
    // status.
    finish_output();
    return status;
  } catch (const std::exception& error) {
    warn(error.what());
    return 1;
  } catch (...) {
    warn(kq::report::tr("an unexpected error"));
    return 1;
  }
}
