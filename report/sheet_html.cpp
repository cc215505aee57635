#include "report/sheet_html.h"

#include <openssl/evp.h>

#include <stdexcept>

#include <fmt/format.h>

#include "report/page_data.h"

namespace kq::report {
namespace {

// The hash source of a Content-Security-Policy: 'sha256-…'.
std::string hash_source(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("cannot hash the page's script");
  }
  return "'sha256-" + base64(std::string_view(reinterpret_cast<const char*>(digest), length)) + "'";
}

void replace_once(std::string& page, std::string_view marker, const std::string& replacement) {
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) throw std::runtime_error("the page has no " + std::string(marker));
  page.replace(at, marker.size(), replacement);
}

// The page with its policy and style in place, cut where the month's data and the script go.
struct PageAround {
  std::string before, after;
};

PageAround page_around_data(const PageFiles& files) {
  const std::string style(files.style), script(files.script);
  if (script.find("</script") != std::string::npos || style.find("</style") != std::string::npos) {
    throw std::runtime_error("the page's script or style would end its own element");
  }
  const std::string inline_script = "\n" + script;
  std::string page(files.html);
  replace_once(page, "<meta name=\"kq035-policy\">",
               fmt::format("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src {}; "
                           "style-src {}; img-src data:; base-uri 'none'; form-action 'none'\">",
                           hash_source(inline_script), hash_source(style)));
  replace_once(page, "<link rel=\"stylesheet\" href=\"style.css\">", "<style>" + style + "</style>");
  constexpr std::string_view data_marker = "<script src=\"app.js\" defer></script>";
  const std::size_t at = page.find(data_marker);
  if (at == std::string::npos) throw std::runtime_error("the page has no " + std::string(data_marker));
  return {page.substr(0, at), "<script>" + inline_script + "</script>" + page.substr(at + data_marker.size())};
}

}  // namespace

void write_month_page(const MonthSheet& month, const PageFiles& files, const TextSink& out) {
  const PageAround page = page_around_data(files);
  out(page.before);
  out(fmt::format("<script type=\"application/octet-stream\" id=\"kq-period\">{}</script>\n",
                  base64(month.first_day() + " " + month.last_day())));
  write_page_month(month, out);
  out(page.after);
}

}  // namespace kq::report
