#include "host/kq035/access_token.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>

#include <fmt/format.h>

#include "host/kq035/tool_error.h"
#include "report/translation.h"

namespace kq::tool {

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw ToolError(report::tr("cannot read random bytes for the access token"));
    filled += static_cast<std::size_t>(got);
  }
  std::string token;
  for (const unsigned char byte : bytes) token += fmt::format("{:02x}", byte);
  return token;
}

std::string read_token_file(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw ToolError(report::tr_format("cannot read the token file {path}", fmt::arg("path", path)));
  std::string token;
  std::getline(file, token);
  if (!token.empty() && token.back() == '\r') token.pop_back();
  // The token travels in a cookie and in a URL: only characters that need no quoting there.
  const bool plain = std::all_of(token.begin(), token.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' || c == '~';
  });
  if (token.size() < 16 || !plain) {
    throw ToolError(report::tr_format("the token in {path} must be at least 16 characters of A-Z, a-z, 0-9, '-', '_', '.' or '~'",
                                      fmt::arg("path", path)));
  }
  return token;
}

bool same_token(std::string_view expected, std::string_view given) noexcept {
  unsigned difference = expected.size() == given.size() ? 0u : 1u;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto wanted = static_cast<unsigned char>(expected.empty() ? 0 : expected[i % expected.size()]);
    difference |= wanted ^ static_cast<unsigned char>(given[i]);
  }
  return difference == 0 && !expected.empty();
}

}  // namespace kq::tool
