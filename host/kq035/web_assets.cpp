#include "host/kq035/web_assets.h"

#include <algorithm>
#include <cstddef>

namespace kq::tool {

// Written by cmake/EmbedFiles.cmake from the files of web/.
extern const WebAsset embedded_web_assets[];
extern const std::size_t embedded_web_asset_count;

const WebAsset* find_web_asset(std::string_view name) noexcept {
  const WebAsset* end = embedded_web_assets + embedded_web_asset_count;
  const WebAsset* found = std::find_if(embedded_web_assets, end, [name](const WebAsset& asset) { return asset.name == name; });
  return found == end ? nullptr : found;
}

std::string_view web_asset_bytes(std::string_view name) noexcept {
  const WebAsset* asset = find_web_asset(name);
  return asset == nullptr ? std::string_view() : asset->bytes;
}

}  // namespace kq::tool
