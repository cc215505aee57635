#include "host/kq035/value_types.h"

#include "host/kq035/message_form.h"
#include "report/translation.h"

namespace kq::tool {
namespace {

using report::tr;

// The type words that the command-line library writes itself, for the catalog.
[[maybe_unused]] constexpr const char* type_words[] = {
    // TRANSLATORS: the type of an option's value in --help: a text.
    N_("TEXT"),
    // TRANSLATORS: the type of an option's value in --help: a whole number of 0 or more.
    N_("UINT"),
    // TRANSLATORS: the type of an option's value in --help: a whole number.
    N_("INT"),
    // TRANSLATORS: the type of an option's value in --help: a number above 0.
    N_("POSITIVE"),
};

// One part of a type name: a type word, "INT in [1 - 9999]", or the choices {a,b} as they are typed.
std::string reader_part(const std::string& part) {
  // TRANSLATORS: an option's value type in --help with the range it must lie in, e.g. UINT in [1 - 86400].
  static const char* const with_range = N_("{type} in [{range}]");
  if (const auto found = holes_in(part, with_range, {{"type", HoleKind::capitals}, {"range"}})) {
    return report::tr_format(with_range, fmt::arg("type", tr((*found)[0])), fmt::arg("range", (*found)[1]));
  }
  return holes_in(part, "{type}", {{"type", HoleKind::capitals}}) ? tr(part) : part;
}

}  // namespace

std::string reader_value_type(const std::string& type_name) {
  std::string shown;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = type_name.find(':', start);
    shown += reader_part(type_name.substr(start, colon - start));
    if (colon == std::string::npos) return shown;
    shown += ':';
    start = colon + 1;
  }
}

}  // namespace kq::tool
