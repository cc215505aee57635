#include "data/server_version.h"

#include <algorithm>

namespace kq {
namespace {

// The leading decimal number of `text` from `position` on (at most 99), which moves past it.
unsigned long read_part(std::string_view text, std::size_t& position) noexcept {
  unsigned long value = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    value = std::min(99UL, value * 10 + static_cast<unsigned long>(text[position] - '0'));
    ++position;
  }
  return value;
}

// "major.minor.patch" as one number; a missing part counts as 0.
unsigned long version_number(std::string_view text) noexcept {
  std::size_t position = 0;
  unsigned long number = read_part(text, position);
  for (int part = 1; part < 3; ++part) {
    const bool present = position < text.size() && text[position] == '.';
    if (present) ++position;
    number = number * 100 + (present ? read_part(text, position) : 0);
  }
  return number;
}

}  // namespace

ServerVersion parse_server_version(std::string_view version_text) noexcept {
  constexpr std::string_view mysql_client_prefix = "5.5.5-";
  ServerVersion server;
  server.mariadb = version_text.find("MariaDB") != std::string_view::npos;
  if (server.mariadb && version_text.substr(0, mysql_client_prefix.size()) == mysql_client_prefix) {
    version_text.remove_prefix(mysql_client_prefix.size());
  }
  server.number = version_number(version_text);
  return server;
}

ServerVersion server_version(MYSQL* connection) {
  const ClientApi& api = client_api();
  if (connection == nullptr || !api.complete()) return {};
  const char* text = api.get_server_info(connection);
  return text == nullptr ? ServerVersion{} : parse_server_version(text);
}

}  // namespace kq
