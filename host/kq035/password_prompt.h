// Asks for a password on the terminal without echoing it.
#pragma once

#include <string>

namespace kq::tool {

std::string prompt_password(const std::string& prompt);

}  // namespace kq::tool
