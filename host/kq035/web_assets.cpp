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

std::string_view embedded_bytes(std::string_view name) {
  const WebAsset* end = embedded_web_assets + embedded_web_asset_count;
  const WebAsset* found = std::find_if(embedded_web_assets, end, [name](const WebAsset& asset) { return asset.name == name; });
  return found == end ? std::string_view() : found->bytes;
}

// The legend's table as a data block of the page; a '<' in it could end the block, so none is left.
std::string looks_block() {
  std::string block = "<script type=\"application/json\" id=\"kq-looks\">";
  for (const char c : report::looks_json()) {
    if (c == '<') {
      block += "\\u003c";
    } else {
      block += c;
    }
  }
  return block + "</script>";
}

std::string page_with_looks() {
  std::string page(embedded_bytes("index.html"));
  const std::size_t at = page.find(looks_marker);
  if (at != std::string::npos) page.replace(at, looks_marker.size(), looks_block());
  return page;
}

// The embedded files as the tool hands them out: the page with the legend's table inside, the
// style with the legend's colours after it, so the page keeps no list of states of its own.
const std::vector<WebAsset>& web_assets() {
  static const std::string page = page_with_looks();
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

}  // namespace kq::tool
