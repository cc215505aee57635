/*
 * Holds one process-wide recording, which exists only while a SentStatements object lives; the
 * lock lets statements arrive from several threads.
 */
#include "tests/support/sent_statements.h"

#include <mutex>
#include <optional>
#include <stdexcept>

namespace kq::test {
namespace {

struct Recording {
  std::mutex lock;
  std::optional<std::vector<std::string>> sent;  // nothing while no one records
};

Recording& recording() {
  static Recording shared;
  return shared;
}

}  // namespace

SentStatements::SentStatements() {
  Recording& r = recording();
  std::lock_guard guard(r.lock);
  // Throwing in the constructor means this object's destructor won't run, so the first recording
  // survives.
  if (r.sent) throw std::logic_error("statements are recorded already");
  r.sent.emplace();
}

SentStatements::~SentStatements() {
  Recording& r = recording();
  std::lock_guard guard(r.lock);
  r.sent.reset();
}

std::vector<std::string> SentStatements::taken() const {
  Recording& r = recording();
  std::lock_guard guard(r.lock);
  return *r.sent;
}

void note_sent_statement(std::string_view statement) {
  Recording& r = recording();
  std::lock_guard guard(r.lock);
  // Copies the text, since the view points into the sender's buffer.
  if (r.sent) r.sent->emplace_back(statement);
}

}  // namespace kq::test
