/*
 * Copies the input into a heap block of exactly its own size and keeps the same texts as a list,
 * so that the count and the expected arguments come from one split.
 */
#include "tests/fuzz/argument_block.h"

#include <cstring>
#include <string>

namespace kq::fuzz {
namespace {

// The texts of a laid-out block, each ended by its NUL.
TextList split_at_nul(std::string_view laid_out) {
  TextList texts;
  for (std::size_t start = 0; start < laid_out.size();) {
    const std::size_t end = laid_out.find('\0', start);
    // A NUL is always found because the constructor ends the bytes with one; "a\0\0b\0" gives "a",
    // "" and "b".
    texts.emplace_back(laid_out.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

}  // namespace

ArgumentBlock::ArgumentBlock(std::string_view bytes) {
  if (bytes.empty()) return;
  std::string laid_out(bytes);
  if (laid_out.back() != '\0') laid_out.push_back('\0');
  bytes_ = std::make_unique<char[]>(laid_out.size());
  std::memcpy(bytes_.get(), laid_out.data(), laid_out.size());
  texts_ = split_at_nul(laid_out);
  count_ = static_cast<int32_t>(texts_.size());
}

ArgumentBlock ArgumentBlock::with_negative_count(int32_t count) {
  return ArgumentBlock(std::make_unique<char[]>(0), count);
}

}  // namespace kq::fuzz
