// JSON texts written directly, byte for byte as nlohmann::ordered_json dumps them (compact, UTF-8
// kept, a byte that is no part of a valid UTF-8 character replaced by U+FFFD): a month's writers
// make millions of small values, and building a document of them first costs several times more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kq::report {

// Appends the text as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

// Appends an object to `out`, member by member in the order they are put; closed when it goes.
// Keys are the writer's own names, plain ASCII that needs no escape.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObjectWriter() { out_ += '}'; }
  JsonObjectWriter(const JsonObjectWriter&) = delete;
  JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

  JsonObjectWriter& text(std::string_view key, std::string_view value);
  JsonObjectWriter& number(std::string_view key, int64_t value);
  JsonObjectWriter& null(std::string_view key);
  // The key; the caller appends the member's value to `out` next.
  std::string& key(std::string_view key);

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace kq::report
