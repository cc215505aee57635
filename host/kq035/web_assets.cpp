#include "host/kq035/web_assets.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "report/legend.h"

namespace kq::tool {

// Written by cmake/EmbedFiles.cmake from the files of web/.
extern const WebAsset embedded_web_assets[];
extern const std::size_t embedded_web_asset_count;

namespace {

constexpr std::string_view looks_marker = "<meta name=\"kq035-looks\">";
constexpr std::string_view words_marker = "<meta name=\"kq035-words\">";
constexpr std::string_view language_marker = "<html lang=\"en\">";

std::string_view embedded_bytes(std::string_view name) {
  const WebAsset* end = embedded_web_assets + embedded_web_asset_count;
  const WebAsset* found = std::find_if(embedded_web_assets, end, [name](const WebAsset& asset) { return asset.name == name; });
  return found == end ? std::string_view() : found->bytes;
}

// A JSON text as a data block of the page; a '<' in it could end the block, so none is left.
std::string json_block(std::string_view id, std::string_view json) {
  std::string block = "<script type=\"application/json\" id=\"" + std::string(id) + "\">";
  for (const char c : json) {
    if (c == '<') {
      block += "\\u003c";
    } else {
      block += c;
    }
  }
  return block + "</script>";
}

void replace_marker(std::string& page, std::string_view marker, const std::string& replacement) {
  const std::size_t at = page.find(marker);
  if (at != std::string::npos) page.replace(at, marker.size(), replacement);
}

// The page with the legend's table and every language's words (from the catalogs) inside.
std::string page_with_tables() {
  std::string page(embedded_bytes("index.html"));
  replace_marker(page, looks_marker, json_block("kq-looks", report::looks_json()));
  replace_marker(page, words_marker, json_block("kq-words", embedded_bytes("page_words.json")));
  return page;
}

// The embedded files as the tool hands them out: the page with the legend's table inside, the
// style with the legend's colours after it, so the page keeps no list of states of its own.
const std::vector<WebAsset>& web_assets() {
  static const std::string page = page_with_tables();
  static const std::string style = std::string(embedded_bytes("style.css")) + report::looks_css();
  static const std::vector<WebAsset> assets = [] {
    std::vector<WebAsset> all(embedded_web_assets, embedded_web_assets + embedded_web_asset_count);
    for (WebAsset& asset : all) {
      if (asset.name == "index.html") asset.bytes = page;
      if (asset.name == "style.css") asset.bytes = style;
    }
    return all;
  }();
  return assets;
}

}  // namespace

const WebAsset* find_web_asset(std::string_view name) {
  const std::vector<WebAsset>& assets = web_assets();
  const auto found = std::find_if(assets.begin(), assets.end(), [name](const WebAsset& asset) { return asset.name == name; });
  return found == assets.end() ? nullptr : &*found;
}

std::string_view web_asset_bytes(std::string_view name) {
  const WebAsset* asset = find_web_asset(name);
  return asset == nullptr ? std::string_view() : asset->bytes;
}

std::string page_in_language(std::string_view language) {
  std::string page(web_asset_bytes("index.html"));
  replace_marker(page, language_marker, "<html lang=\"" + std::string(language) + "\">");
  return page;
}

}  // namespace kq::tool
