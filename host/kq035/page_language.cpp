/*
 * Chooses the page's language, zh-CN or en. A language asked for wins if it is one of these;
 * otherwise the Accept-Language list is walked for the known language of highest weight, with
 * English when there is none.
 */
#include "host/kq035/page_language.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kq::tool {
namespace {

constexpr std::string_view english = "en";

std::string lower(std::string_view text) {
  std::string lowered(text);
  // Taken as unsigned char, because tolower is undefined for negative values other than EOF.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A range's weight, from 0 to 1000: "q=0.8" is 800; none is 1000, a weight that is none is 0.
int weight_of(std::string_view parameters) {
  while (!parameters.empty()) {
    const std::size_t end = std::min(parameters.find(';'), parameters.size());
    const std::string_view parameter = trimmed(parameters.substr(0, end));
    // The last parameter has no semicolon after it; min keeps the cut within the view.
    parameters.remove_prefix(std::min(end + 1, parameters.size()));
    if (parameter.size() < 2 || lower(parameter.substr(0, 2)) != "q=") continue;
    const std::string_view value = parameter.substr(2);
    const std::size_t point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    // The padding gives at least three digits: for "0.8" the text is "8000", its first three
    // digits 800. Further digits do not count.
    const std::string thousandths = std::string(point == std::string_view::npos ? "" : value.substr(point + 1)) + "000";
    int units = 0, parts = 0;
    // from_chars stops at the first odd character without an error, so "8x" is caught only by the
    // digit check below.
    if (whole.size() != 1 || std::from_chars(whole.data(), whole.data() + 1, units).ec != std::errc() ||
        std::from_chars(thousandths.data(), thousandths.data() + 3, parts).ec != std::errc() ||
        thousandths.find_first_not_of("0123456789") != std::string::npos) {
      return 0;
    }
    return std::min(1000, units * 1000 + parts);
  }
  return 1000;
}

}  // namespace

std::optional<std::string> page_language_of(std::string_view tag) {
  // Only the part before the first separator counts: "zh_TW.UTF-8" gives "zh" and so zh-CN.
  const std::string primary = lower(tag.substr(0, tag.find_first_of("-_.@")));
  if (primary == "zh") return "zh-CN";
  if (primary == "en") return std::string(english);
  return std::nullopt;
}

std::string page_language(const std::optional<std::string>& asked, std::string_view accept_language) {
  if (asked) {
    if (std::optional<std::string> language = page_language_of(*asked)) return *language;
  }
  std::string chosen(english);
  int best = 0;
  while (!accept_language.empty()) {
    const std::size_t end = std::min(accept_language.find(','), accept_language.size());
    const std::string_view item = accept_language.substr(0, end);
    accept_language.remove_prefix(std::min(end + 1, accept_language.size()));
    const std::size_t semicolon = std::min(item.find(';'), item.size());
    const std::string_view range = trimmed(item.substr(0, semicolon));
    // Without a semicolon this is the empty text, which weighs 1000.
    const int weight = weight_of(item.substr(std::min(semicolon + 1, item.size())));
    const std::optional<std::string> language = range == "*" ? std::string(english) : page_language_of(range);
    // Strictly greater: of equal weights the first stays, and weight 0 is not chosen. With
    // "zh;q=0.8, en;q=0.9, fr" zh-CN is taken at 800, en replaces it at 900, and fr is passed over
    // as unknown.
    if (language && weight > best) {
      chosen = *language;
      best = weight;
    }
  }
  return chosen;
}

}  // namespace kq::tool
