// A text that a person reads and a script may read too: made once from a message of the catalog,
// in English (what JSON carries, the same in every language) and in the reader's language.
#pragma once

#include <fmt/format.h>

#include <string>

#include "report/translation.h"

namespace kq::tool {

struct Phrase {
  std::string english, translated;
};

// A text that is the same in every language: a statement, an id.
inline Phrase verbatim(const std::string& text) { return {text, text}; }

// The value of a phrase's {name} placeholder; a Phrase fills it in the language of the text it goes into.
template <typename Value>
struct Named {
  const char* name;
  const Value& value;
};

template <typename Value>
Named<Value> named(const char* name, const Value& value) {
  return {name, value};
}

namespace phrase_detail {
template <typename Value>
const Value& in_language(const Value& value, bool) {
  return value;
}
inline const std::string& in_language(const Phrase& value, bool english) {
  return english ? value.english : value.translated;
}
}  // namespace phrase_detail

// The message (English, a key of the catalog) with its placeholders filled, in both languages.
template <typename... Values>
Phrase phrase(const char* english, const Named<Values>&... values) {
  using phrase_detail::in_language;
  return {fmt::format(fmt::runtime(english), fmt::arg(values.name, in_language(values.value, true))...),
          report::tr_format(english, fmt::arg(values.name, in_language(values.value, false))...)};
}

}  // namespace kq::tool
