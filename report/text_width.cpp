#include "report/text_width.h"

#include <array>
#include <utility>

namespace kq::report {
namespace {

bool is_wide(char32_t code) {
  constexpr std::array<std::pair<char32_t, char32_t>, 10> wide{{{0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF},
                                                                 {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
                                                                 {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
                                                                 {0xFF00, 0xFF60}}};
  for (const auto& [first, last] : wide) {
    if (first <= code && code <= last) return true;
  }
  return (0xFFE0 <= code && code <= 0xFFE6) || (0x20000 <= code && code <= 0x3FFFD);
}

// The code point starting at `at`, advancing `at` past it; a stray byte counts as itself.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra && at < text.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
  }
  return code;
}

}  // namespace

std::size_t display_width(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < utf8.size();) width += is_wide(next_code_point(utf8, at)) ? 2 : 1;
  return width;
}

std::string_view fit_width(std::string_view utf8, std::size_t columns) {
  std::size_t width = 0, at = 0;
  while (at < utf8.size()) {
    std::size_t next = at;
    width += is_wide(next_code_point(utf8, next)) ? 2 : 1;
    if (width > columns) break;
    at = next;
  }
  return utf8.substr(0, at);
}

}  // namespace kq::report
