// The tool's texts in the reader's language: English in the sources, the other languages in the
// message catalogs of po/, chosen by the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as GNU
// programs choose them. JSON, kinds and states, the module's answers are never translated.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace kq::report {

// Binds the tool's catalog from `locale_dir` and follows the locale's language for messages only:
// numbers, character classes and the module's conversions stay in the C locale.
void use_reader_language(const std::string& locale_dir);

// The language of the catalog that the locale chose ("zh_CN"), or "" when the texts stay English.
std::string reader_language();

// The text in the reader's language (itself when the catalog has no translation).
const char* tr(const char* english);
std::string tr(const std::string& english);

// The text in the reader's language with its {name} placeholders filled, in whatever order the
// translation puts them: tr_format("the period {first} to {last}", fmt::arg("first", a), ...).
template <typename... Arguments>
std::string tr_format(const char* english, Arguments&&... arguments) {
  return fmt::format(fmt::runtime(tr(english)), std::forward<Arguments>(arguments)...);
}

// The system's text for an error number (strerror) in the reader's language, in UTF-8 whatever
// the locale's own character set.
std::string system_error_text(int error_number);

}  // namespace kq::report

// Marks a text for the catalog where it is translated later, through tr().
#define N_(english) english
