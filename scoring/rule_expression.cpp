#include "scoring/rule_expression.h"

#include "data/number.h"
#include "data/text.h"

namespace kq {
namespace {

bool is_word_byte(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_quote(char c) noexcept { return c == '\'' || c == '"' || c == '`'; }

// Byte length of the quoted literal that starts at `start` (its quotes included), honouring
// doubled quotes and, except in backquotes, backslash escapes; the rest of the text when open.
std::size_t quoted_length(std::string_view text, std::size_t start) noexcept {
  const char quote = text[start];
  std::size_t i = start + 1;
  while (i < text.size()) {
    if (text[i] == '\\' && quote != '`') {
      i += 1;
      if (i < text.size()) i += gbk_char_length(text, i);
    } else if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        i += 2;
      } else {
        return i + 1 - start;
      }
    } else {
      i += gbk_char_length(text, i);
    }
  }
  return text.size() - start;
}

}  // namespace

std::string put_count_in(std::string_view expression, int32_t count) {
  const std::string number = integer_to_text(count);
  std::string result;
  result.reserve(expression.size());
  bool after_word = false;
  for (std::size_t i = 0; i < expression.size();) {
    const char c = expression[i];
    std::size_t length = gbk_char_length(expression, i);
    if (length == 1 && is_quote(c)) {
      length = quoted_length(expression, i);
      result.append(expression.substr(i, length));
      after_word = false;
    } else if (length == 1 && c == 'N' && !after_word &&
               !(i + 1 < expression.size() && is_word_byte(expression[i + 1]))) {
      result.append(number);
      after_word = true;
    } else {
      result.append(expression.substr(i, length));
      after_word = length == 1 && is_word_byte(c);
    }
    i += length;
  }
  return result;
}

bool ran_to_time_limit(int64_t elapsed_milliseconds) noexcept {
  return elapsed_milliseconds >= int64_t{rule_time_limit_seconds} * 1000 - 100;
}

std::string evaluation_statement(const ServerVersion& server, std::string_view expression, std::string_view alias) {
  const std::string limit = integer_to_text(rule_time_limit_seconds);
  std::string prefix = "select ";
  if (server.mariadb && server.number >= 100300) {
    prefix = join({"SET STATEMENT tx_read_only=if(@@in_transaction,'refused','ON'), max_statement_time=", limit,
                   " FOR select "});
  } else if (server.mariadb && server.number >= 100102) {
    prefix = join({"SET STATEMENT tx_read_only=1, max_statement_time=", limit, " FOR select "});
  } else if (!server.mariadb && server.number >= 50708) {
    prefix = join({"select /*+ MAX_EXECUTION_TIME(", integer_to_text(rule_time_limit_seconds * 1000), ") */ "});
  }
  return join({prefix, expression, " as '", alias, "'"});
}

}  // namespace kq
