/*
 * Appends JSON to a string without building a document first. append_json_string copies stretches
 * of valid text whole and rewrites only the characters JSON must escape and the bytes that are not
 * UTF-8. In JsonObjectWriter, key() writes the comma and the name, and each value is appended
 * straight after it.
 */
#include "report/json_text.h"

#include <algorithm>
#include <charconv>

#include "report/visible_text.h"

namespace kq::report {
namespace {

// How many bytes of an invalid sequence one replacement character stands for: the lead byte and
// the continuation bytes that could still have completed it, as nlohmann::json's decoder takes them.
std::size_t rejected_length(std::string_view text) {
  // Pads each longer prefix with continuation bytes to see whether it could have begun a valid
  // sequence. For E4 BD followed by "A", two bytes pass and three do not, so the result is 2. It
  // is at least 1, which keeps the caller's loop moving.
  std::size_t taken = 1;
  for (std::size_t prefix = 2; prefix <= std::min<std::size_t>(text.size(), 4); ++prefix) {
    std::string completed(text.substr(0, prefix));
    completed.resize(4, '\x80');
    const std::size_t length = utf8_sequence_length(completed, 0);
    if (length < prefix) break;
    taken = prefix;
  }
  return taken;
}

void append_escaped(std::string& out, unsigned char c) {
  static constexpr char digits[] = "0123456789abcdef";
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  out += "\\u00";
  out += digits[c >> 4];
  out += digits[c & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t copied = 0;  // the bytes before it are written
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      const std::size_t length = c < 0x80 ? 1 : utf8_sequence_length(text, i);
      if (length != 0) {
        i += length;
        continue;
      }
    }
    // Writes the stretch still waiting before the byte at i: in a"b that is "a", and "b" follows
    // in the last append.
    out.append(text.substr(copied, i - copied));
    if (c < 0x80) {
      append_escaped(out, c);
      i += 1;
    } else {
      out += "\xEF\xBF\xBD";
      i += rejected_length(text.substr(i));
    }
    copied = i;
  }
  out.append(text.substr(copied));
  out += '"';
}

// The name is written unescaped, so it must hold no quote, backslash or control character.
std::string& JsonObjectWriter::key(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += key;
  out_ += "\":";
  return out_;
}

JsonObjectWriter& JsonObjectWriter::text(std::string_view key_text, std::string_view value) {
  append_json_string(key(key_text), value);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::number(std::string_view key_text, int64_t value) {
  // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
  // room.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  key(key_text).append(digits, written.ptr);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::null(std::string_view key_text) {
  key(key_text) += "null";
  return *this;
}

}  // namespace kq::report
