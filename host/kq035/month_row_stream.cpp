/*
 * Packs a month into length-prefixed frames, and unpacks them again from output that arrives in
 * arbitrary pieces. The writing functions only build bytes; sending them is the caller's part. On
 * the reading side take() first completes the frame held over from earlier pieces, then walks the
 * whole frames in place and holds over what is left. Each complete frame goes through frame(),
 * which calls the handlers and sets the ended and broken marks; once the stream is broken no
 * further frame is read.
 */
#include "host/kq035/month_row_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kq::tool {
namespace {

constexpr char total_kind = 'T', row_kind = 'R', end_kind = 'E', warning_kind = 'W';
constexpr std::size_t length_size = sizeof(uint32_t), head_size = 1 + length_size;

// Lengths and numbers in the machine's own byte order: the child runs on the same machine.
void append_length(std::string& to, std::size_t size) {
  const auto length = static_cast<uint32_t>(size);
  to.append(reinterpret_cast<const char*>(&length), sizeof length);
}

// The caller makes sure that four bytes are there. Copied with memcpy, as the number may lie at
// any alignment.
uint32_t length_at(std::string_view bytes) {
  uint32_t length = 0;
  std::memcpy(&length, bytes.data(), sizeof length);
  return length;
}

std::string frame_of(char kind, std::string_view payload) {
  std::string frame(1, kind);
  append_length(frame, payload.size());
  frame += payload;
  return frame;
}

}  // namespace

std::string total_frame(std::size_t total) {
  // Eight bytes whatever the width of size_t: the reader takes a total only at exactly this size.
  const auto count = static_cast<uint64_t>(total);
  return frame_of(total_kind, std::string_view(reinterpret_cast<const char*>(&count), sizeof count));
}

// A row's payload: the JSON line's length, the JSON line, the CSV line.
void append_row_frame(std::string& frames, std::string_view json_line, std::string_view csv_line) {
  frames += row_kind;
  // The outer length counts the inner one too: a JSON line of 10 bytes and a CSV line of 6 give 4
  // + 10 + 6 = 20, and 25 bytes with the head.
  append_length(frames, length_size + json_line.size() + csv_line.size());
  append_length(frames, json_line.size());
  frames += json_line;
  frames += csv_line;
}

std::string end_frame() { return frame_of(end_kind, {}); }

std::string warning_frame(std::string_view warning) { return frame_of(warning_kind, warning); }

// The frames are read where the bytes lie; only a frame cut by the end of a piece is copied.
void RowStreamReader::take(std::string_view bytes) {
  complete_pending(bytes);
  // Something still pending means that the piece is used up or the stream broken; assigning now
  // would lose the start of the held frame.
  if (!pending_.empty()) return;
  pending_.assign(bytes.substr(whole_frames(bytes)));
}

void RowStreamReader::complete_pending(std::string_view& bytes) {
  while (!pending_.empty() && !bytes.empty() && !broken_) {
    // The head comes first, since only it tells the length: with 3 bytes held 2 more are wanted,
    // then as many as the length says.
    const std::size_t wanted = pending_.size() < head_size
                                   ? head_size - pending_.size()
                                   : head_size + length_at(std::string_view(pending_).substr(1)) - pending_.size();
    const std::size_t taken = std::min(wanted, bytes.size());
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    // Checked after either step, because a frame without payload, such as the end mark, is whole
    // as soon as its head is.
    if (pending_.size() >= head_size && pending_.size() == head_size + length_at(std::string_view(pending_).substr(1))) {
      // The payload is a view into pending_, cleared right after: a handler must copy what it
      // keeps.
      frame(pending_[0], std::string_view(pending_).substr(head_size));
      pending_.clear();
    }
  }
}

// Reads the whole frames at the start of `bytes`, and answers how many bytes they took.
std::size_t RowStreamReader::whole_frames(std::string_view bytes) {
  std::size_t at = 0;
  while (!broken_ && bytes.size() - at >= head_size) {
    const uint32_t length = length_at(bytes.substr(at + 1));
    if (bytes.size() - at - head_size < length) break;
    frame(bytes[at], bytes.substr(at + head_size, length));
    at += head_size + length;
  }
  return at;
}

void RowStreamReader::frame(char kind, std::string_view payload) {
  uint64_t total = 0;
  // The end mark must be the last frame: any other after it, even a second end mark, breaks the
  // stream.
  if (ended_) {
    broken_ = true;
  } else if (kind == total_kind && payload.size() == sizeof total) {
    std::memcpy(&total, payload.data(), sizeof total);
    if (handlers_.employees_listed) handlers_.employees_listed(static_cast<std::size_t>(total));
  } else if (kind == row_kind && payload.size() >= length_size && length_at(payload) <= payload.size() - length_size) {
    const std::string_view lines = payload.substr(length_size);
    const uint32_t json_size = length_at(payload);
    if (handlers_.employee_done) handlers_.employee_done(lines.substr(0, json_size), lines.substr(json_size));
  } else if (kind == warning_kind) {
    if (handlers_.warned) handlers_.warned(payload);
  } else if (kind == end_kind && payload.empty()) {
    ended_ = true;
  } else {
    broken_ = true;
  }
}

}  // namespace kq::tool
