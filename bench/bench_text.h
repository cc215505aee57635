// Text helpers of the benchmark: statements are GBK bytes, the report is printed in UTF-8
// (host/text_encoding.h converts).
#pragma once

#include <string>
#include <string_view>

namespace kq::bench {

// A statement's shape: quoted literals become '?' and numbers N, except the alias of a
// "select <expression> as '<alias>'" statement, which names the kind of evaluation.
std::string statement_shape(std::string_view statement);

// A JSON string literal of UTF-8 text.
std::string json_string(std::string_view utf8);

}  // namespace kq::bench
