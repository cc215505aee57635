#include "report/visible_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "data/text_encoding.h"

namespace kq::report {
namespace {

void append_byte_escape(std::string& out, unsigned char byte) { out += fmt::format("\\x{:02x}", byte); }

// Appends valid UTF-8 with its control characters escaped; stray bytes are shown by value.
void append_visible_utf8(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) {
      append_byte_escape(out, lead);
      ++at;
      continue;
    }
    if (lead < 0x20 || lead == 0x7F) {
      append_byte_escape(out, lead);
    } else if (lead == '\\') {
      out += "\\\\";
    } else if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[at + 1]));  // C1: U+0080 to U+009F
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
}

// The GBK character at `at` (one byte, or two) converted, with its length; nothing when the
// bytes there are not a character.
std::optional<std::pair<std::string, std::size_t>> gbk_character(std::string_view gbk, std::size_t at) {
  for (const std::size_t length : {std::size_t{1}, std::size_t{2}}) {
    if (at + length > gbk.size()) break;
    std::optional<std::string> utf8 = exactly_to_utf8(gbk.substr(at, length));
    if (utf8 && !utf8->empty()) return std::pair{std::move(*utf8), length};
  }
  return std::nullopt;
}

// Printable ASCII but the backslash: GBK and UTF-8 alike, and its own visible form.
bool shows_as_is(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

std::string visible_gbk(std::string_view gbk) {
  if (shows_as_is(gbk)) return std::string(gbk);
  std::string out;
  if (const std::optional<std::string> utf8 = exactly_to_utf8(gbk)) {
    append_visible_utf8(out, *utf8);
    return out;
  }
  for (std::size_t at = 0; at < gbk.size();) {
    if (const auto character = gbk_character(gbk, at)) {
      append_visible_utf8(out, character->first);
      at += character->second;
    } else {
      append_byte_escape(out, static_cast<unsigned char>(gbk[at]));
      ++at;
    }
  }
  return out;
}

std::string visible(std::string_view utf8) {
  std::string out;
  append_visible_utf8(out, utf8);
  return out;
}

}  // namespace kq::report
