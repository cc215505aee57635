// The cases that the case runner plays through the module, the same on Linux and under Wine:
// rows to set up in a fresh attendance database, then calls of the six exported routines, each
// with the answer it must give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kq::cases {

// A text argument: bytes, a null pointer, or the pointer that an earlier call of the case returned.
struct NullText {};
struct AnswerOf {
  std::size_t call;
};
using Text = std::variant<std::string, NullText, AnswerOf>;

// The handle argument: the case's database or 0. (A handle that names no connection has no
// Windows counterpart: there the handle is the MYSQL* itself.)
enum class Handle { database, zero };

struct IsExempt {
  Text employee;
  Handle handle = Handle::database;
};
struct DateKey {
  double datetime;
};
struct Score {
  Text employee;
  Text operator_id;
  double period_start, period_end;
  Handle handle = Handle::database;
};
// 外部接口_调用dll with a block made of `items`, or, when `block` is set, the given pointer as the
// block with `count` texts.
struct Dispatch {
  Text service;
  std::vector<std::string> items;
  Text operator_id = std::string("USER");
  Text menu = std::string();
  Handle handle = Handle::database;
  std::variant<std::monostate, AnswerOf> block{};
  int32_t count = 0;
};
struct VersionInfo {};
struct InterfaceInfo {};
// Reads again the text that an earlier call of the case returned, through its pointer.
struct Reread {
  std::size_t call;
};
using Call = std::variant<IsExempt, DateKey, Score, Dispatch, VersionInfo, InterfaceInfo, Reread>;

// What an answer must be: exactly a text, no text (a null pointer), a text that starts with
// `text` and, when `length` is not 0, has that many bytes, or the same bytes as the text that an
// earlier call of the case answered (as it was answered).
struct Expected {
  enum class Kind { exact, null, starts_with, same_as } kind;
  std::string text;
  std::size_t length = 0;
  std::size_t call = 0;
};
Expected is(std::string text);
Expected no_text();
Expected starts_with(std::string prefix, std::size_t length = 0);
Expected same_as(std::size_t call);

struct Step {
  Call call;
  Expected expected;
};

struct Case {
  const char* name;
  std::vector<std::string> setup;  // statements run on the fresh database before the calls
  std::vector<Step> steps;
};

const std::vector<Case>& all_cases();
// The cases for a host whose common-service library (or its lookups) cannot be found.
const std::vector<Case>& cases_without_common_services();

}  // namespace kq::cases
