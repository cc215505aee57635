// Statements of the month snapshot on its connection: every row fetched, NULL kept apart from
// "", and a failure told apart as a refusal or a lost connection.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/query.h"

namespace kq::report {

using Field = std::optional<std::string>;  // nothing for NULL
using Row = std::vector<Field>;

struct Rows {
  std::vector<std::string> columns;
  std::vector<Row> rows;
};

// A statement of the snapshot that failed: the employees whose reads needed it cannot be scored.
class SnapshotFailure : public std::runtime_error {
 public:
  SnapshotFailure(const std::string& what, bool lost, bool refused = false)
      : std::runtime_error(what), lost_(lost), refused_(refused) {}
  bool lost() const noexcept { return lost_; }
  // The server refused the statement for what it said (a missing table or column), rather than
  // losing the connection, waiting too long for a lock or running out of time.
  bool refused() const noexcept { return refused_; }

 private:
  bool lost_;
  bool refused_;
};

// The snapshot's connection: one statement at a time, and one that may be sent ahead, so that
// the server works on it while the caller works; any other statement first reads its rows.
class SnapshotConnection {
 public:
  explicit SnapshotConnection(MYSQL* connection) : connection_(connection) {}
  SnapshotConnection(const SnapshotConnection&) = delete;
  SnapshotConnection& operator=(const SnapshotConnection&) = delete;

  MYSQL* get() const noexcept { return connection_; }

  // The rows of a statement; nothing when the server refused it, also while sending its rows. A
  // lost connection throws.
  std::optional<Rows> try_fetch(const std::string& statement);
  // The rows of one of the module's reads: nothing when the server refused it for what it said;
  // a lock wait or a time limit that ran out throws, as a lost connection does.
  std::optional<Rows> try_lookup(const std::string& statement);
  // The first row of a statement, read alone: the rows after it are read and dropped, never
  // stored. Nothing when the server refused the statement, also while sending its rows, or when
  // it yields no result set. A lost connection throws.
  std::optional<Rows> try_first_row(const std::string& statement);
  // The rows of a statement; a refusal throws as well.
  Rows fetch(const std::string& statement);
  // The same rows as the client library stored them, read in place without a copy of each field.
  ResultSet fetch_result(const std::string& statement);
  // Runs a statement without a result; any failure throws.
  void run(const std::string& statement);

  // Sends a statement whose rows fetch() of the same text takes later.
  void send_ahead(const std::string& statement);

 private:
  // Reads the rows of the statement sent ahead, or how it failed.
  void finish_ahead();
  // The stored result of the statement just sent: nothing when the server refused it, also
  // while sending its rows; no rows when it yields no result set. A lost connection throws.
  std::optional<ResultSet> read_stored();
  std::optional<Rows> read_result();

  MYSQL* connection_;
  std::string ahead_;     // the statement sent ahead; empty when none
  bool unread_ = false;   // its result is still on the connection
  std::optional<ResultSet> ahead_result_;
  std::optional<SnapshotFailure> ahead_failure_;
};

// The first row's value of the column named `column` (byte for byte, the first such column), ""
// for NULL, no row or no such column: what the host's single-value lookup answers.
std::string first_value(const Rows& rows, std::string_view column);

// The index of the column named `column`, or -1.
long column_index(const Rows& rows, std::string_view column);

}  // namespace kq::report
