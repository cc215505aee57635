#include "host/kq035/message_form.h"

#include <algorithm>
#include <span>

namespace kq::tool {
namespace {

// A fixed part of a form, or one of its holes.
struct Segment {
  std::string_view words;
  const Hole* hole = nullptr;
};

std::vector<Segment> segments_of(std::string_view form, const std::vector<Hole>& holes) {
  std::vector<Segment> segments;
  std::size_t next_hole = 0;
  while (!form.empty()) {
    const std::size_t open = form.find('{');
    if (open != 0) segments.push_back({form.substr(0, open)});
    if (open == std::string_view::npos) break;
    segments.push_back({{}, &holes.at(next_hole++)});
    form.remove_prefix(std::min(form.find('}', open), form.size() - 1) + 1);
  }
  return segments;
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool may_hold(HoleKind kind, char c) {
  switch (kind) {
    case HoleKind::any:
    case HoleKind::braced: return !is_line_end(c);
    case HoleKind::word: return !is_space(c);
    case HoleKind::digits: return c >= '0' && c <= '9';
    case HoleKind::capitals: return c >= 'A' && c <= 'Z';
  }
  return false;
}

// Whether a run of characters that the hole may hold is a whole filling of it.
bool fills(HoleKind kind, std::string_view run) {
  switch (kind) {
    case HoleKind::any: return true;
    case HoleKind::braced: return run.size() >= 2 && run.front() == '{' && run.back() == '}';
    case HoleKind::word:
    case HoleKind::digits:
    case HoleKind::capitals: return !run.empty();
  }
  return false;
}

// Matches the segments against the whole text, each hole trying its longest filling first.
bool matches(std::span<const Segment> segments, std::string_view text, std::vector<std::string>& found) {
  if (segments.empty()) return text.empty();
  const Segment& first = segments.front();
  if (first.hole == nullptr) {
    return text.starts_with(first.words) && matches(segments.subspan(1), text.substr(first.words.size()), found);
  }
  const HoleKind kind = first.hole->kind;
  std::size_t longest = 0;
  while (longest < text.size() && may_hold(kind, text[longest])) ++longest;
  for (std::size_t length = longest + 1; length-- > 0;) {
    if (!fills(kind, text.substr(0, length))) continue;
    found.emplace_back(text.substr(0, length));
    if (matches(segments.subspan(1), text.substr(length), found)) return true;
    found.pop_back();
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> holes_in(std::string_view message, std::string_view form,
                                                 const std::vector<Hole>& holes) {
  const std::vector<Segment> segments = segments_of(form, holes);
  std::vector<std::string> found;
  if (!matches(segments, message, found)) return std::nullopt;
  return found;
}

}  // namespace kq::tool
