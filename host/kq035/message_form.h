// A message of a known form: its fixed words with holes named as in the catalog's message
// ("Value {value} not in range {low} to {high}"), each hole a run of characters of one kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq::tool {

enum class HoleKind {
  any,       // any characters but line ends, none at all too
  word,      // one or more characters other than white space
  digits,    // one or more of 0-9
  capitals,  // one or more of A-Z
  braced,    // "{", any characters but line ends, "}"
};

struct Hole {
  const char* name;
  HoleKind kind = HoleKind::any;
};

// What the holes of `form` hold in `message`, in their order, when the message has that form
// whole; each hole takes as much as the rest of the form leaves it. The holes' names in `form`
// are those of `holes`, in the same order.
std::optional<std::vector<std::string>> holes_in(std::string_view message, std::string_view form,
                                                 const std::vector<Hole>& holes);

}  // namespace kq::tool
