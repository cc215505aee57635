#include "report/translation.h"

#include <libintl.h>
#include <locale.h>

#include <clocale>
#include <cstring>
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

std::string system_error_text(int error_number) {
  // The messages of the reader's locale, its characters as UTF-8: the tool's own LC_CTYPE stays C,
  // in which the C library would write a translated message as question marks.
  static const locale_t reader = [] {
    const locale_t messages = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
    const locale_t base = messages != static_cast<locale_t>(nullptr) ? messages : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
    return utf8 != static_cast<locale_t>(nullptr) ? utf8 : base;
  }();
  if (reader == static_cast<locale_t>(nullptr)) return std::strerror(error_number);
  return strerror_l(error_number, reader);
}

}  // namespace kq::report
