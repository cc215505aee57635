// The statements that this test program sends to the server, as its own mysql_real_query sees
// them (interposed in statement_fault.cpp): for tests that check which statements a run sent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq::test {

// Keeps every statement sent in the process, in order, while it lives (one at a time).
class SentStatements {
 public:
  SentStatements();
  ~SentStatements();
  SentStatements(const SentStatements&) = delete;
  SentStatements& operator=(const SentStatements&) = delete;

  std::vector<std::string> taken() const;
};

// Called for every statement just before it is sent.
void note_sent_statement(std::string_view statement);

}  // namespace kq::test
