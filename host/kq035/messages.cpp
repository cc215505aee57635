#include "host/kq035/messages.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "data/text_encoding.h"
#include "host/kq035/tool_error.h"
#include "report/translation.h"
#include "report/visible_text.h"

namespace kq::tool {
namespace {

std::vector<std::string>& hidden_words() {
  static std::vector<std::string> words;
  return words;
}

[[noreturn]] void output_failed(int error) {
  // A reader that has gone (`kq035 month | head`) ends the tool quietly, as the shell expects of a
  // pipeline, instead of with an error line.
  if (error == EPIPE) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
  throw ToolError(report::tr_format("cannot write the output: {reason}", fmt::arg("reason", report::system_error_text(error))));
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Texts from the module's side (a missing export's name) are GBK: the terminal reads UTF-8.
std::string for_terminal(std::string_view text) {
  if (is_utf8(text)) return std::string(text);
  return exactly_to_utf8(text).value_or(std::string(text));
}

}  // namespace

void hide_in_messages(std::vector<std::string> words) { hidden_words() = std::move(words); }

std::string shown(std::string_view text) {
  std::string result(text);
  const auto is_word_character = [&result](std::size_t at) {
    return at < result.size() && std::isalnum(static_cast<unsigned char>(result[at])) != 0;
  };
  for (const std::string& word : hidden_words()) {
    if (word.empty()) continue;
    for (auto at = result.find(word); at != std::string::npos; at = result.find(word, at + 1)) {
      const bool whole = (at == 0 || !is_word_character(at - 1)) && !is_word_character(at + word.size());
      if (whole) result.replace(at, word.size(), "***");
    }
  }
  return result;
}

void warn(std::string_view text) {
  const std::string line = "kq035: " + report::visible(shown(for_terminal(text))) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void print(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    output_failed(errno != 0 ? errno : EIO);
  }
}

void finish_output() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) output_failed(errno != 0 ? errno : EIO);
}

}  // namespace kq::tool
