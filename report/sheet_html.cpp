#include "report/sheet_html.h"

#include <openssl/evp.h>

#include <functional>
#include <stdexcept>

#include <fmt/format.h>

#include "report/sheet_json.h"
#include "report/sheet_text.h"

namespace kq::report {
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
    throw std::runtime_error("cannot hash the page's script");
  }
  return "'sha256-" + base64(std::string_view(reinterpret_cast<const char*>(digest), length)) + "'";
}

void replace_once(std::string& page, std::string_view marker, const std::string& replacement) {
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) throw std::runtime_error("the page has no " + std::string(marker));
  page.replace(at, marker.size(), replacement);
}

// Base64 of a text that arrives in pieces: each run of whole three-byte groups is encoded as it
// comes, so the pieces' codes joined are the code of the whole.
class Base64Sink {
 public:
  explicit Base64Sink(const TextSink& out) : out_(out) {}
  void operator()(std::string_view piece) {
    pending_ += piece;
    const std::size_t whole = pending_.size() - pending_.size() % 3;
    out_(base64(std::string_view(pending_).substr(0, whole)));
    pending_.erase(0, whole);
  }
  void finish() {
    out_(base64(pending_));
    pending_.clear();
  }

 private:
  const TextSink& out_;
  std::string pending_;
};

// A data block that the page reads with atob(): base64 holds no '<', so nothing can end it.
void write_data_block(const char* id, const TextSink& out,
                      const std::function<void(const TextSink&)>& write_text) {
  out(fmt::format("<script type=\"application/octet-stream\" id=\"{}\">", id));
  Base64Sink encoded(out);
  write_text(std::ref(encoded));
  encoded.finish();
  out("</script>\n");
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
  write_data_block("kq-month-json", out, [&month](const TextSink& text) { write_month_json(month, text); });
  write_data_block("kq-month-csv", out, [&month](const TextSink& text) { write_month_csv(month, {}, text); });
  out(fmt::format("<script type=\"application/octet-stream\" id=\"kq-period\">{}</script>\n",
                  base64(month.first_day() + " " + month.last_day())));
  out(page.after);
}

}  // namespace kq::report
