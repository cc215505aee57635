#include "host/kq035/month_record_stream.h"

#include <cstdint>
#include <cstring>

namespace kq::tool {
namespace {

constexpr char total_kind = 'T', record_kind = 'R', end_kind = 'E', warning_kind = 'W';
constexpr std::size_t head_size = 1 + sizeof(uint32_t);

// Lengths and numbers in the machine's own byte order: the child runs on the same machine.
std::string frame_of(char kind, std::string_view payload) {
  std::string frame(1, kind);
  const auto length = static_cast<uint32_t>(payload.size());
  frame.append(reinterpret_cast<const char*>(&length), sizeof length);
  frame += payload;
  return frame;
}

}  // namespace

std::string total_frame(std::size_t total) {
  const auto count = static_cast<uint64_t>(total);
  return frame_of(total_kind, std::string_view(reinterpret_cast<const char*>(&count), sizeof count));
}

std::string record_frame(std::string_view record) { return frame_of(record_kind, record); }

std::string end_frame() { return frame_of(end_kind, {}); }

std::string warning_frame(std::string_view warning) { return frame_of(warning_kind, warning); }

void RecordStreamReader::take(std::string_view bytes) {
  pending_ += bytes;
  std::size_t at = 0;
  while (!broken_ && pending_.size() - at >= head_size) {
    uint32_t length = 0;
    std::memcpy(&length, pending_.data() + at + 1, sizeof length);
    if (pending_.size() - at - head_size < length) break;
    frame(pending_[at], std::string_view(pending_).substr(at + head_size, length));
    at += head_size + length;
  }
  pending_.erase(0, at);
}

void RecordStreamReader::frame(char kind, std::string_view payload) {
  uint64_t total = 0;
  if (ended_) {
    broken_ = true;
  } else if (kind == total_kind && payload.size() == sizeof total) {
    std::memcpy(&total, payload.data(), sizeof total);
    if (handlers_.employees_listed) handlers_.employees_listed(static_cast<std::size_t>(total));
  } else if (kind == record_kind) {
    if (handlers_.employee_done) handlers_.employee_done(payload);
  } else if (kind == warning_kind) {
    if (handlers_.warned) handlers_.warned(payload);
  } else if (kind == end_kind && payload.empty()) {
    ended_ = true;
  } else {
    broken_ = true;
  }
}

}  // namespace kq::tool
