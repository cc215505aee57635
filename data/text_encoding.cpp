/*
 * Converts whole strings between UTF-8 and GBK through iconv. Four public functions choose a
 * direction and a mode and share one conversion loop, whose output buffer grows on demand. The
 * lossy pair never meets the empty result and so dereferences it directly; the exact pair passes
 * it on. A thread opens a descriptor on its first use of a direction, so a failed open surfaces as
 * an exception from that first conversion.
 */
#include "data/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace kq {
namespace {

// One iconv conversion descriptor, closed with its owner.
class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {
    // Throwing here means the destructor does not run, so iconv_close never gets the failure
    // value.
    if (descriptor_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(descriptor_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The converted text; a byte that does not convert becomes "?", or ends the conversion with
  // nothing when `exact`.
  std::optional<std::string> convert(std::string_view text, bool exact) const {
    // The descriptor serves call after call, so it goes back to its initial state before each
    // text.
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 2 + 16, '\0');
    char* in_at = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    while (in_left > 0) {
      if (iconv(descriptor_, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        // iconv has moved both positions past what it converted, so the loop resumes there. The
        // resize may move the buffer, hence the offset.
        const std::size_t used = static_cast<std::size_t>(out_at - out.data());
        out.resize(out.size() * 2);
        out_at = out.data() + used;
        out_left = out.size() - used;
      } else if (exact) {
        return std::nullopt;
      } else {
        replace_unconvertible_byte(in_at, in_left, out, out_at, out_left);
      }
    }
    out.resize(static_cast<std::size_t>(out_at - out.data()));
    return out;
  }

 private:
  static void replace_unconvertible_byte(char*& in_at, std::size_t& in_left, std::string& out, char*& out_at,
                                         std::size_t& out_left) {
    if (out_left == 0) {
      const std::size_t used = static_cast<std::size_t>(out_at - out.data());
      out.resize(out.size() + 16);
      out_at = out.data() + used;
      out_left = out.size() - used;
    }
    *out_at++ = '?';
    --out_left;
    ++in_at;
    --in_left;
  }

  iconv_t descriptor_;
};

// One descriptor per thread: an iconv descriptor holds conversion state.
const Converter& utf8_to_gbk() {
  thread_local const Converter converter("GBK", "UTF-8");
  return converter;
}

const Converter& gbk_to_utf8() {
  thread_local const Converter converter("UTF-8", "GBK");
  return converter;
}

}  // namespace

std::string to_gbk(std::string_view utf8) { return *utf8_to_gbk().convert(utf8, false); }
std::string to_utf8(std::string_view gbk) { return *gbk_to_utf8().convert(gbk, false); }
std::optional<std::string> exactly_to_gbk(std::string_view utf8) { return utf8_to_gbk().convert(utf8, true); }
std::optional<std::string> exactly_to_utf8(std::string_view gbk) { return gbk_to_utf8().convert(gbk, true); }

}  // namespace kq
