// A stored result set, owned: freed through the client library that made it, on every path. For
// the module and for every program that plays a host.
#pragma once

#include <memory>
#include <string_view>

#include "data/client_api.h"

namespace kq {

struct FreeResult {
  void operator()(MYSQL_RES* result) const noexcept;
};
using StoredResult = std::unique_ptr<MYSQL_RES, FreeResult>;

// Index of the result's column named `column` (matched byte for byte), or -1.
long column_index(MYSQL_RES* result, std::string_view column) noexcept;

}  // namespace kq
