/*
 * Puts findings in order, turns them into an exit status, and prints them as text or as JSON. Both
 * printers keep the order they are given, so sort_findings has to run before them if the errors
 * are to lead. The text takes the translated side of each phrase and JSON the English side, which
 * keeps JSON the same in every reader's language. CheckReads is the bridge to the database:
 * statements go in as UTF-8 and are sent as GBK, while the fields that come back stay GBK until a
 * caller converts them.
 */
#include "host/kq035/check_findings.h"

#include <fmt/format.h>
#include <mysql.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "data/query.h"
#include "data/text_encoding.h"
#include "report/translation.h"
#include "report/visible_text.h"

namespace kq::tool {

// The word comes back untranslated: N_ only marks it for the catalog, so JSON prints it as it is
// and findings_text passes it through report::tr. The last return serves a value outside the
// enumerators.
const char* severity_word(Severity severity) noexcept {
  switch (severity) {
    case Severity::error: return N_("error");
    case Severity::warning: return N_("warning");
    case Severity::note: return N_("note");
  }
  return N_("note");
}

// Compares the enumerators by their declared order, error before warning before note; reordering
// the enum would reorder the output.
void sort_findings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.severity < b.severity; });
}

// The worst severity decides: one error among ten warnings gives 3, and an empty list gives 0.
int check_exit_status(const std::vector<Finding>& findings) {
  const auto any = [&findings](Severity severity) {
    return std::any_of(findings.begin(), findings.end(), [severity](const Finding& f) { return f.severity == severity; });
  };
  if (any(Severity::error)) return 3;
  if (any(Severity::warning)) return 2;
  return 0;
}

namespace {

// A separator is written only when something stands before it: table and column give
// "kqgl_sxb.打卡时间", a key alone gives "(key)", and a finding with no place gives an empty text.
std::string place(const Finding& finding) {
  std::string where = finding.table;
  if (!finding.column.empty()) where += (where.empty() ? "" : ".") + finding.column;
  if (!finding.key.empty()) where += (where.empty() ? "" : " ") + std::string("(") + finding.key + ")";
  return where;
}

long count_of(const std::vector<Finding>& findings, Severity severity) {
  return std::count_if(findings.begin(), findings.end(), [severity](const Finding& f) { return f.severity == severity; });
}

}  // namespace

std::string findings_text(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    text += fmt::format("{}: {}: {}\n", report::tr(severity_word(finding.severity)), place(finding),
                        finding.what.translated);
    if (!finding.effect.translated.empty()) {
      text += report::tr_format("  answers: {effect}\n", fmt::arg("effect", finding.effect.translated));
    }
    if (!finding.mend.translated.empty()) text += report::tr_format("  mend: {mend}\n", fmt::arg("mend", finding.mend.translated));
  }
  text += findings.empty() ? std::string(report::tr("no findings: the module reads this database as it expects\n"))
                           : report::tr_format("{errors} errors, {warnings} warnings, {notes} notes\n",
                                               fmt::arg("errors", count_of(findings, Severity::error)),
                                               fmt::arg("warnings", count_of(findings, Severity::warning)),
                                               fmt::arg("notes", count_of(findings, Severity::note)));
  return text;
}

std::string findings_json(const std::vector<Finding>& findings) {
  nlohmann::json all = nlohmann::json::array();
  for (const Finding& finding : findings) {
    // Each key is written even when its text is empty, so a reader of the JSON need not test for
    // absent keys.
    all.push_back({{"severity", severity_word(finding.severity)},
                   {"what", finding.what.english},
                   {"table", finding.table},
                   {"column", finding.column},
                   {"key", finding.key},
                   {"effect", finding.effect.english},
                   {"mend", finding.mend.english}});
  }
  const nlohmann::json report{{"findings", all},
                              {"errors", count_of(findings, Severity::error)},
                              {"warnings", count_of(findings, Severity::warning)},
                              {"notes", count_of(findings, Severity::note)}};
  // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw and the
  // whole report would be lost. The false leaves Chinese characters unescaped.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// A table is known only through its recorded columns, so one that has none of the columns looked
// for counts as absent.
bool PresentColumns::has(std::string_view table) const {
  return std::any_of(columns.begin(), columns.end(), [table](const auto& entry) { return entry.first == table; });
}

bool PresentColumns::has(std::string_view table, std::string_view column) const {
  return std::any_of(columns.begin(), columns.end(),
                     [table, column](const auto& entry) { return entry.first == table && entry.second == column; });
}

std::optional<report::Rows> CheckReads::rows(std::string_view utf8_statement) const {
  return connection_.try_fetch(to_gbk(utf8_statement));
}

std::string CheckReads::shown(const report::Field& field) { return field ? report::visible_gbk(*field) : "NULL"; }

// The literal is built from the GBK bytes the server will receive, then turned back into UTF-8 so
// that it can be put into a statement for rows(), which converts the whole to GBK again.
std::string CheckReads::literal(std::string_view utf8) const {
  return to_utf8(string_literal(connection_.get(), to_gbk(utf8)));
}

// The count includes the first: 13 gives "and 12 others", 2 has a message of its own for the
// singular, and 1 or less gives the first alone.
Phrase first_and_others(const std::string& first, long count) {
  if (count <= 1) return verbatim(first);
  if (count == 2) return phrase("{first} and one other", named("first", first));
  return phrase("{first} and {others} others", named("first", first), named("others", count - 1));
}

}  // namespace kq::tool
