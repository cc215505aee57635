/*
 * Decides whether rows of several employees may be read through one list of ids. One function
 * judges the collation of the column by its name, the other judges the ids themselves, and neither
 * calls the other, so a caller has to ask both. Both answer false for what they do not recognise.
 */
#include "report/listed_ids.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

namespace kq::report {
namespace {

bool plain_id(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    // Written as ranges, not with isalnum, whose answer depends on the locale.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string folded(std::string_view id) {
  std::string text(id);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool compares_plain_ids_plainly(std::string_view collation) {
  // Binary strings and numbers ("binary") compare otherwise; language tailorings may join
  // letters ("cs" in Hungarian), and some old character sets' orders join letters too.
  static constexpr std::string_view character_sets[] = {"ascii", "latin1", "gbk",  "gb2312", "gb18030", "big5", "utf8",
                                                        "utf8mb3", "utf8mb4", "ucs2", "utf16", "utf16le", "utf32"};
  static constexpr std::string_view orders[] = {
      "bin",        "nopad_bin",        "general_ci",     "general_cs",           "general_nopad_ci",
      "chinese_ci", "chinese_nopad_ci", "unicode_ci",     "unicode_nopad_ci",     "unicode_520_ci",
      "unicode_520_nopad_ci", "0900_ai_ci", "0900_as_cs", "0900_bin", "uca1400_ai_ci", "uca1400_as_cs"};
  // The name is split at its first underscore: "utf8mb4_0900_ai_ci" gives "utf8mb4" and
  // "0900_ai_ci". Both parts must be listed, in lower case as here.
  const std::size_t underscore = collation.find('_');
  if (underscore == std::string_view::npos) return false;
  const auto listed = [](const auto& names, std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  return listed(character_sets, collation.substr(0, underscore)) && listed(orders, collation.substr(underscore + 1));
}

std::vector<bool> listable_ids(const std::vector<std::string>& employees) {
  std::map<std::string, int> ids_by_fold;
  for (const std::string& employee : employees) {
    // All ids are counted before one is judged, so that both partners of a clash are refused:
    // "A1", "a1" and "B2" give false, false, true. An id given twice is refused as well.
    if (plain_id(employee)) ++ids_by_fold[folded(employee)];
  }
  std::vector<bool> listable;
  for (const std::string& employee : employees) {
    // The result has one entry per employee, in the order of the input.
    listable.push_back(plain_id(employee) && ids_by_fold[folded(employee)] == 1);
  }
  return listable;
}

}  // namespace kq::report
