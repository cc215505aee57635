// The words of a sentence for one reader: English where scripts read it (JSON is the same in
// every language), or the reader's language where a person does.
#pragma once

#include <fmt/format.h>

#include <string>
#include <utility>

#include "report/translation.h"

namespace kq::report {

class Phrases {
 public:
  enum Words { english, reader };
  explicit Phrases(Words words) noexcept : reader_(words == reader) {}

  std::string operator()(const char* message) const { return reader_ ? tr(message) : message; }
  template <typename... Arguments>
  std::string format(const char* message, Arguments&&... arguments) const {
    return fmt::format(fmt::runtime((*this)(message)), std::forward<Arguments>(arguments)...);
  }
  bool in_reader_words() const noexcept { return reader_; }

 private:
  bool reader_;
};

}  // namespace kq::report
