// The access token of a server that listens beyond loopback: made at random and printed once,
// or read from a file; every request's token is compared with it in constant time.
#pragma once

#include <string>
#include <string_view>

namespace kq::tool {

// 32 random bytes as 64 hex digits.
std::string random_token();

// The file's first line; a token shorter than 16 characters or holding anything but letters,
// digits and "-_.~" is refused.
std::string read_token_file(const std::string& path);

// True when both are equal; the time taken depends only on the length of `given`.
bool same_token(std::string_view expected, std::string_view given) noexcept;

}  // namespace kq::tool
