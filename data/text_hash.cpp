#include "data/text_hash.h"

#include <bit>
#include <cstring>

namespace kq {
namespace {

uint64_t block_at(std::string_view text, std::size_t at) noexcept {
  uint64_t block = 0;
  std::memcpy(&block, text.data() + at, sizeof block);
  return block;
}

uint64_t mixed_in(uint64_t hash, uint64_t block) noexcept {
  return std::rotl(hash ^ (block * 0x9e3779b97f4a7c15u), 31) * 0xbf58476d1ce4e5b9u;
}

}  // namespace

// Whole blocks of eight bytes, then the last eight bytes (overlapping the block before); a text
// shorter than eight bytes byte by byte. Its length goes in first.
uint64_t text_hash(std::string_view text) noexcept {
  uint64_t hash = mixed_in(0x243f6a8885a308d3u, text.size());
  if (text.size() < sizeof(uint64_t)) {
    for (const char c : text) hash = mixed_in(hash, static_cast<unsigned char>(c));
  } else {
    for (std::size_t at = 0; at + sizeof(uint64_t) < text.size(); at += sizeof(uint64_t)) hash = mixed_in(hash, block_at(text, at));
    hash = mixed_in(hash, block_at(text, text.size() - sizeof(uint64_t)));
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdu;
  return hash ^ (hash >> 33);
}

}  // namespace kq
