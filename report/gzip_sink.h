// Text compressed as it arrives into the gzip format, which browsers decompress natively
// (DecompressionStream), in pieces handed on as they fill.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

#include "report/text_sink.h"

namespace kq::report {

class GzipSink {
 public:
  // The compressed bytes go to `out` whenever about `piece_size` of them have gathered.
  GzipSink(TextSink out, std::size_t piece_size);
  ~GzipSink();
  GzipSink(const GzipSink&) = delete;
  GzipSink& operator=(const GzipSink&) = delete;

  void operator()(std::string_view text);
  // Ends the gzip stream and hands on what is left; nothing may be added after.
  void finish();

 private:
  void deflate_input(std::string_view text, int flush);

  TextSink out_;
  std::size_t piece_size_;
  z_stream stream_{};
  std::string pending_;
};

// The gzip of a whole text.
std::string gzipped(std::string_view text);

}  // namespace kq::report
