#include "bench/bench_text.h"

#include <cctype>

namespace kq::bench {
namespace {

bool starts_with_select_without_table(std::string_view statement) {
  return statement.substr(0, 7) == "select " && statement.find(" from ") == std::string_view::npos;
}

// The statement with each quoted literal written '?' and each number N; an unclosed quote ends it.
std::string literals_replaced(std::string_view statement) {
  std::string shape;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '\'') {
      const std::size_t close = statement.find('\'', i + 1);
      shape += "'?'";
      if (close == std::string_view::npos) break;
      i = close;
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0 &&
               (shape.empty() || std::isalnum(static_cast<unsigned char>(shape.back())) == 0)) {
      while (i + 1 < statement.size() &&
             (std::isdigit(static_cast<unsigned char>(statement[i + 1])) != 0 || statement[i + 1] == '.')) {
        ++i;
      }
      shape += 'N';
    } else {
      shape += c;
    }
  }
  return shape;
}

}  // namespace

std::string statement_shape(std::string_view statement) {
  if (starts_with_select_without_table(statement)) {
    const std::size_t alias = statement.rfind(" as '");
    if (alias != std::string_view::npos) return "select <expression>" + std::string(statement.substr(alias));
  }
  return literals_replaced(statement);
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace kq::bench
