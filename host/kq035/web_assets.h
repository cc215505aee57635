// The page's files (web/ in the repository), embedded in the tool when it is built; the page and
// its style carry the legend's table (report/legend.h) as the tool hands them out, and the page
// its words in every language of the catalogs.
#pragma once

#include <string>
#include <string_view>

namespace kq::tool {

struct WebAsset {
  std::string_view name;          // "index.html"
  std::string_view content_type;
  std::string_view bytes;
};

// The asset of that name, or null.
const WebAsset* find_web_asset(std::string_view name);
// The bytes of an asset that the build always embeds.
std::string_view web_asset_bytes(std::string_view name);
// The page (index.html) whose <html lang> names `language` ("zh-CN", "en"), the language it opens
// in; it carries the words of every language, so that its switch needs no server.
std::string page_in_language(std::string_view language);

}  // namespace kq::tool
