/*
 * Writes a list of ids as counted bytes and reads it back from the front of a longer buffer.
 * Numbers are four bytes in the machine's own order, so both ends must share it; the ids "7" and
 * "12" take 4 + 5 + 6 = 15 bytes.
 */
#include "host/kq035/packed_ids.h"

#include <cstdint>
#include <cstring>

namespace kq::tool {
namespace {

void append_number(std::string& out, std::uint32_t number) {
  char bytes[sizeof number];
  std::memcpy(bytes, &number, sizeof number);
  out.append(bytes, sizeof number);
}

std::optional<std::uint32_t> take_number(std::string_view& packed) {
  std::uint32_t number = 0;
  // Too few bytes leave the view as it was.
  if (packed.size() < sizeof number) return std::nullopt;
  std::memcpy(&number, packed.data(), sizeof number);
  packed.remove_prefix(sizeof number);
  return number;
}

}  // namespace

void append_packed_ids(std::string& out, const std::vector<std::string>& ids) {
  append_number(out, static_cast<std::uint32_t>(ids.size()));
  for (const std::string& id : ids) {
    append_number(out, static_cast<std::uint32_t>(id.size()));
    out += id;
  }
}

std::optional<std::vector<std::string>> take_packed_ids(std::string_view& packed) {
  const std::optional<std::uint32_t> count = take_number(packed);
  // Each id takes at least its length's bytes: a count beyond that is not a list.
  if (!count || *count > packed.size() / sizeof(std::uint32_t)) return std::nullopt;
  std::vector<std::string> ids;
  // The count came from the input; the check above keeps this reservation in proportion to the
  // bytes at hand.
  ids.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::uint32_t> length = take_number(packed);
    // Returning here leaves `packed` partly consumed, so the caller cannot go on reading from it.
    if (!length || *length > packed.size()) return std::nullopt;
    ids.emplace_back(packed.substr(0, *length));
    packed.remove_prefix(*length);
  }
  return ids;
}

}  // namespace kq::tool
