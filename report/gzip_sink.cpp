#include "report/gzip_sink.h"

#include <stdexcept>

namespace kq::report {
namespace {

// zlib's window bits for a gzip header and trailer rather than zlib's own.
constexpr int gzip_window_bits = 15 + 16;
// Fast rather than smallest: the month's JSON compresses well at any level.
constexpr int compression_level = 3;

}  // namespace

GzipSink::GzipSink(TextSink out, std::size_t piece_size) : out_(std::move(out)), piece_size_(piece_size) {
  if (deflateInit2(&stream_, compression_level, Z_DEFLATED, gzip_window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("cannot start compressing the page's month");
  }
}

GzipSink::~GzipSink() { deflateEnd(&stream_); }

void GzipSink::deflate_input(std::string_view text, int flush) {
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream_.avail_in = static_cast<uInt>(text.size());
  unsigned char buffer[1 << 16];
  int result = Z_OK;
  do {
    stream_.next_out = buffer;
    stream_.avail_out = sizeof buffer;
    result = deflate(&stream_, flush);
    if (result == Z_STREAM_ERROR) throw std::runtime_error("cannot compress the page's month");
    pending_.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream_.avail_out);
  } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  if (pending_.size() >= piece_size_ || (flush == Z_FINISH && !pending_.empty())) {
    out_(pending_);
    pending_.clear();
  }
}

void GzipSink::operator()(std::string_view text) {
  // deflate takes at most 4 GiB at a time.
  constexpr std::size_t most = 1 << 30;
  for (std::size_t at = 0; at < text.size(); at += most) deflate_input(text.substr(at, most), Z_NO_FLUSH);
}

void GzipSink::finish() { deflate_input({}, Z_FINISH); }

std::string gzipped(std::string_view text) {
  std::string bytes;
  GzipSink sink([&bytes](std::string_view piece) { bytes += piece; }, static_cast<std::size_t>(-1));
  sink(text);
  sink.finish();
  return bytes;
}

}  // namespace kq::report
