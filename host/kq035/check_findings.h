// What `kq035 check` finds in an attendance database: each finding says what is wrong, where
// (table, column, the row's key), what it does to the module's answers and how to mend it. The
// checks read inside one consistent, read-only snapshot; every text they show is in UTF-8. The
// findings' words are in the reader's language in the text and in English in JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/kq035/phrase.h"
#include "report/snapshot_query.h"

namespace kq::tool {

// Errors make answers wrong or empty; warnings may; notes change no answer.
enum class Severity { error, warning, note };

struct Finding {
  Severity severity;
  Phrase what;
  std::string table, column, key;
  Phrase effect, mend;
};

// "error", "warning" or "note": the word of JSON, a message of the catalog.
const char* severity_word(Severity severity) noexcept;

// The findings most severe first, each group in the order found.
void sort_findings(std::vector<Finding>& findings);

// The exit status of a check: 0 clean (notes at most), 2 warnings, 3 errors.
int check_exit_status(const std::vector<Finding>& findings);

// One finding after another, then a count of each severity.
std::string findings_text(const std::vector<Finding>& findings);
std::string findings_json(const std::vector<Finding>& findings);

// The tables and columns of the attendance database as the checks found them.
struct PresentColumns {
  std::vector<std::pair<std::string, std::string>> columns;  // table, column (UTF-8)
  bool has(std::string_view table) const;
  bool has(std::string_view table, std::string_view column) const;
};

// The reads of the checks on the snapshot's connection, statements and answers in UTF-8 (a
// field of the database is shown in its visible form).
class CheckReads {
 public:
  explicit CheckReads(report::SnapshotConnection& connection) : connection_(connection) {}

  report::SnapshotConnection& connection() const noexcept { return connection_; }
  // The rows (fields still GBK); nothing when the server refused the statement.
  std::optional<report::Rows> rows(std::string_view utf8_statement) const;
  // A GBK field as a person reads it; NULL shown as NULL.
  static std::string shown(const report::Field& field);
  // A UTF-8 text as a literal of the connection.
  std::string literal(std::string_view utf8) const;

 private:
  report::SnapshotConnection& connection_;
};

// "E0107", "E0107 and 12 others".
Phrase first_and_others(const std::string& first, long count);

std::vector<Finding> schema_findings(const CheckReads& reads, PresentColumns& present);
// True when the eight tables hold no row at all.
bool holds_no_data(const CheckReads& reads, const PresentColumns& present);
std::vector<Finding> data_findings(const CheckReads& reads, const PresentColumns& present);
std::vector<Finding> rule_findings(const CheckReads& reads, const PresentColumns& present);

}  // namespace kq::tool
