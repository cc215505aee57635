#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/text.h"

namespace kq {

// The `count` NUL-terminated texts laid end to end from `address`; nothing is read for a count
// of 0 or less.
TextList unpack_argument_block(std::intptr_t address, int32_t count);

// The body of 外部接口_调用dll: runs the service named by `service` with the texts of the
// argument block. No text for an unknown name, or when the block holds fewer items than the
// service needs.
std::optional<std::string> dispatch(int32_t handle, const std::string& operator_id, const std::string& service,
                                    std::intptr_t block_address, int32_t block_count);

}  // namespace kq
