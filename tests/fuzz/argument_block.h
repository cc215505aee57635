// The dispatcher's argument block, laid out as a host lays it out, in an allocation of its own
// that ends with the NUL of its last text: a read past the block's texts is a heap overflow.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "data/text.h"

namespace kq::fuzz {

class ArgumentBlock {
 public:
  // The texts that `bytes` holds, split at its NUL bytes; a last text without its NUL gets one.
  // No bytes give the empty block: count 0 at address 0.
  explicit ArgumentBlock(std::string_view bytes);

  // A block with a count below 0, which holds no text: its address is an allocation of no bytes,
  // so that reading anything there is caught.
  static ArgumentBlock with_negative_count(int32_t count);

  std::intptr_t address() const noexcept { return reinterpret_cast<std::intptr_t>(bytes_.get()); }
  int32_t count() const noexcept { return count_; }
  // The texts of the block, in order: what the dispatcher's argument list must hold.
  const TextList& texts() const noexcept { return texts_; }

 private:
  ArgumentBlock(std::unique_ptr<char[]> bytes, int32_t count) : bytes_(std::move(bytes)), count_(count) {}

  std::unique_ptr<char[]> bytes_;
  int32_t count_ = 0;
  TextList texts_;
};

}  // namespace kq::fuzz
