#include "report/translation.h"

#include <libintl.h>

#include <clocale>

namespace kq::report {
namespace {

constexpr char domain[] = "kq035";

}  // namespace

void use_reader_language(const std::string& locale_dir) {
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(domain, locale_dir.c_str());
  bind_textdomain_codeset(domain, "UTF-8");
}

// An empty text would answer the catalog's header.
const char* tr(const char* english) { return *english == '\0' ? english : dgettext(domain, english); }

std::string tr(const std::string& english) { return tr(english.c_str()); }

}  // namespace kq::report
