#include "data/text.h"

namespace kq {

std::string_view text_or_empty(const char* text) noexcept {
  return text == nullptr ? std::string_view{} : std::string_view{text};
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  std::string joined;
  joined.reserve(total);
  for (std::string_view part : parts) joined.append(part);
  return joined;
}

bool text_equal(std::string_view a, std::string_view b) noexcept { return a == b; }

int32_t text_length(std::string_view text) noexcept {
  return static_cast<int32_t>(text.size());
}

std::size_t gbk_char_length(std::string_view text, std::size_t index) noexcept {
  const auto lead = static_cast<unsigned char>(text[index]);
  const bool is_lead = lead >= 0x81 && lead <= 0xFE;
  return is_lead && index + 1 < text.size() ? 2 : 1;
}

namespace {

// Byte offset of the first match at or after `from` that starts on a character boundary (the
// characters counted from `from`): each match of the bytes is checked against the walk of
// character starts, which goes on from where the last check left it.
std::size_t find_on_boundary(std::string_view haystack, std::string_view needle,
                             std::size_t from) noexcept {
  std::size_t character = from;
  for (std::size_t at = haystack.find(needle, from); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
    while (character < at) character += gbk_char_length(haystack, character);
    if (character == at) return at;
  }
  return std::string_view::npos;
}

}  // namespace

int32_t find_text(std::string_view haystack, std::string_view needle) noexcept {
  if (needle.empty()) return -1;
  const std::size_t at = find_on_boundary(haystack, needle, 0);
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at + 1);
}

TextList split_text(std::string_view text, std::string_view separator) {
  TextList pieces;
  for_each_piece(text, separator, [&pieces](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  return pieces;
}

void for_each_piece(std::string_view text, std::string_view separator,
                    const std::function<bool(std::string_view)>& visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t at =
        separator.empty() ? std::string_view::npos : find_on_boundary(text, separator, start);
    const std::size_t end = at == std::string_view::npos ? text.size() : at;
    if (end > start && !visit(text.substr(start, end - start))) return;
    if (at == std::string_view::npos) return;
    start = at + separator.size();
  }
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string{text};
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = find_on_boundary(text, from, 0); at != std::string_view::npos;
       at = find_on_boundary(text, from, start)) {
    replaced.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  replaced.append(text.substr(start));
  return replaced;
}

std::string right_part(std::string_view text, int32_t count) {
  if (count <= 0) return {};
  const auto wanted = static_cast<std::size_t>(count);
  return std::string{wanted >= text.size() ? text : text.substr(text.size() - wanted)};
}

std::string text_at_address(std::intptr_t address) {
  return std::string{reinterpret_cast<const char*>(address)};
}

}  // namespace kq
