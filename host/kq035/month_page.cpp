#include "host/kq035/month_page.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include "host/kq035/tool_error.h"
#include "host/kq035/web_assets.h"

namespace kq::tool {
namespace {

std::string base64(std::string_view bytes) {
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

// The hash source of a Content-Security-Policy: 'sha256-…'.
std::string hash_source(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw ToolError("cannot hash the page's script");
  }
  return "'sha256-" + base64(std::string_view(reinterpret_cast<const char*>(digest), length)) + "'";
}

void replace_once(std::string& page, std::string_view marker, const std::string& replacement) {
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) throw ToolError("the page has no " + std::string(marker));
  page.replace(at, marker.size(), replacement);
}

// A data block that the page reads with atob(): base64 holds no '<', so nothing can end it.
std::string data_block(const char* id, const std::string& text) {
  return fmt::format("<script type=\"application/octet-stream\" id=\"{}\">{}</script>\n", id, base64(text));
}

}  // namespace

std::string month_page(const std::string& json_document, const std::string& csv_document, const std::string& first_day,
                       const std::string& last_day) {
  const std::string style(web_asset_bytes("style.css")), script(web_asset_bytes("app.js"));
  if (script.find("</script") != std::string::npos || style.find("</style") != std::string::npos) {
    throw ToolError("the page's script or style would end its own element");
  }
  const std::string inline_script = "\n" + script;
  std::string page(web_asset_bytes("index.html"));
  replace_once(page, "<meta name=\"kq035-policy\">",
               fmt::format("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src {}; "
                           "style-src {}; img-src data:; base-uri 'none'; form-action 'none'\">",
                           hash_source(inline_script), hash_source(style)));
  replace_once(page, "<link rel=\"stylesheet\" href=\"style.css\">", "<style>" + style + "</style>");
  replace_once(page, "<script src=\"app.js\" defer></script>",
               data_block("kq-month-json", json_document) + data_block("kq-month-csv", csv_document) +
                   fmt::format("<script type=\"application/octet-stream\" id=\"kq-period\">{}</script>\n",
                               base64(first_day + " " + last_day)) +
                   "<script>" + inline_script + "</script>");
  return page;
}

}  // namespace kq::tool
