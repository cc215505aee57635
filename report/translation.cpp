#include "report/translation.h"

#include <libintl.h>

#include <clocale>
#include <string_view>

namespace kq::report {
namespace {

constexpr char domain[] = "kq035";

}  // namespace

void use_reader_language(const std::string& locale_dir) {
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(domain, locale_dir.c_str());
  bind_textdomain_codeset(domain, "UTF-8");
}

// The chosen catalog's header names its language on a line "Language: zh_CN".
std::string reader_language() {
  const char* header = dgettext(domain, "");
  if (*header == '\0') return "";
  const std::string_view text(header);
  constexpr std::string_view field = "Language: ";
  const std::size_t at = text.find(field);
  if (at == std::string_view::npos || (at > 0 && text[at - 1] != '\n')) return "";
  const std::string_view rest = text.substr(at + field.size());
  return std::string(rest.substr(0, rest.find('\n')));
}

// An empty text would answer the catalog's header.
const char* tr(const char* english) { return *english == '\0' ? english : dgettext(domain, english); }

std::string tr(const std::string& english) { return tr(english.c_str()); }

}  // namespace kq::report
