// The language the page opens in: one that it has words for ("zh-CN", "en"), as the address or
// the browser asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq::tool {

// The page's language for a language tag or locale name ("zh", "zh-Hans-CN", "zh_CN", "EN-us"),
// or none when the page has no words for it.
std::optional<std::string> page_language_of(std::string_view tag);

// The page's language for a request: ?lang= when it names one the page has, else the most
// preferred of Accept-Language ("en-US,en;q=0.9,zh-CN;q=0.8") that the page has, else English.
std::string page_language(const std::optional<std::string>& asked, std::string_view accept_language);

}  // namespace kq::tool
