// The stream on which a child run of the month hands kq035 serve its rows: the frames read the
// same whatever pieces the output arrives in, and the stream is whole only with its end mark
// after nothing but whole frames.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/kq035/month_row_stream.h"

namespace kq::test {
namespace {

using Row = std::pair<std::string, std::string>;  // the JSON line, the CSV line

struct Read {
  std::size_t total = 0;
  std::vector<Row> rows;
  std::vector<std::string> warnings;
  bool ended = false;
};

Read read_in_pieces(const std::string& stream, std::size_t piece) {
  Read read;
  tool::RowStreamReader reader({[&read](std::size_t count) { read.total = count; },
                                [&read](std::string_view json, std::string_view csv) { read.rows.emplace_back(json, csv); },
                                [&read](std::string_view text) { read.warnings.emplace_back(text); }});
  for (std::size_t at = 0; at < stream.size(); at += piece) reader.take(std::string_view(stream).substr(at, piece));
  read.ended = reader.ended();
  return read;
}

std::string rows_of(const std::vector<Row>& rows) {
  std::string frames;
  for (const auto& [json, csv] : rows) tool::append_row_frame(frames, json, csv);
  return frames;
}

TEST(MonthRowStreamTest, ReadsTheSameInAnyPieces) {
  // Lines that hold bytes of frame heads, a line of many bytes, and empty lines.
  const std::vector<Row> rows{
      {R"({"employee":"张三","reason":"R\u0000E"})", "张三,98,score\r\n"},
      {std::string("E\0\0\0\0R\x05", 7), ""},
      {"", "E0003,,exempt\r\n"},
      {std::string(70'000, 'x'), std::string(3, '\n')},
  };
  const std::string warning = "the period 2007-01-01 to 2007-01-31 holds no punch records";
  const std::string stream = tool::warning_frame(warning) + tool::total_frame(rows.size()) + rows_of(rows) + tool::end_frame();
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{64}, std::size_t{65'536}, stream.size()}) {
    const Read read = read_in_pieces(stream, piece);
    EXPECT_TRUE(read.ended) << piece;
    EXPECT_EQ(read.total, rows.size()) << piece;
    EXPECT_EQ(read.rows, rows) << piece;
    EXPECT_EQ(read.warnings, (std::vector<std::string>{warning})) << piece;
  }
}

TEST(MonthRowStreamTest, IsUnfinishedWithoutItsEndMarkOrWithBrokenFrames) {
  const std::string row = rows_of({{R"({"employee":"E0001"})", "E0001,98\r\n"}});
  std::string row_too_long_a_json = row;
  row_too_long_a_json[5] = '\x7f';  // the JSON line's length, beyond the frame
  const struct {
    const char* what;
    std::string bytes;
  } unfinished[] = {
      {"no end mark", tool::total_frame(1) + row},
      {"a frame after the end", tool::end_frame() + tool::total_frame(1)},
      {"half a frame after the end", tool::end_frame() + row.substr(0, 3)},
      {"half a frame before the end", row.substr(0, row.size() - 1) + tool::end_frame()},
      {"a frame of no known kind", std::string("X\0\0\0\0", 5) + tool::end_frame()},
      {"a row whose JSON line is longer than the row", row_too_long_a_json + tool::end_frame()},
  };
  for (const auto& [what, bytes] : unfinished) {
    for (const std::size_t piece : {std::size_t{1}, bytes.size()}) EXPECT_FALSE(read_in_pieces(bytes, piece).ended) << what << piece;
  }
}

}  // namespace
}  // namespace kq::test
