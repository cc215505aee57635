/*
 * Writes a month into a page as script elements holding base64 text, in three passes over the same
 * sheets: columns for the grid, JSON lines for the details, then the CSV. Grid and detail blocks
 * are each gzipped by themselves, so one can be decoded without the others, while the CSV is a
 * single gzip stream cut into pieces. The output goes to the sink block by block, so the whole
 * month is never held as one text.
 */
#include "report/page_data.h"

#include <openssl/evp.h>

#include <array>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "report/employee_key.h"
#include "report/gzip_sink.h"
#include "report/sheet_json.h"
#include "report/sheet_text.h"

namespace kq::report {
namespace {

// The CSV's gzip stream is cut into blocks of about this many bytes.
constexpr std::size_t block_bytes = 1 << 20;

std::string json_text(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_item(std::string& list, std::string_view item) {
  // An empty list means that no item came before, so an item must never be an empty text. The
  // callers keep to this: an empty string arrives as two quotes, and numbers have at least one
  // digit.
  if (!list.empty()) list += ',';
  list += item;
}

void write_block(std::string_view kind, std::string_view attributes, std::string_view bytes, const TextSink& out) {
  // The attributes follow the closing quote directly, so a text that is not empty has to start
  // with a blank.
  out(fmt::format("<script type=\"application/octet-stream\" class=\"kq-{}\"{}>", kind, attributes));
  out(base64(bytes));
  out("</script>\n");
}

std::string first_attribute(std::size_t first) { return fmt::format(" data-first=\"{}\"", first); }

// Texts as codes into a list of the chunk's own, each text once.
class TextCodes {
 public:
  std::size_t code(const std::string& text) {
    // The new code is the number of texts known so far, which is also the text's position in the
    // list, since both grow together. The texts "complete", "missing", "complete" get 0, 1, 0 and
    // the list holds two entries.
    const auto [found, added] = codes_.emplace(text, codes_.size());
    if (added) append_item(list_, json_text(text));
    return found->second;
  }
  std::string json() const { return "[" + list_ + "]"; }

 private:
  std::map<std::string, std::size_t> codes_;
  std::string list_;
};

// The employees of one grid block as columns: one list per field, the days of all its
// employees one after the other, day_count telling how many are each employee's.
class GridColumns {
 public:
  // Each employee adds exactly one item to every text and count column, even when it is empty,
  // because the reader matches the columns by position. The day columns have no such match;
  // day_count tells where each employee's days end.
  void add(const EmployeeSheet& sheet) {
    append_item(text_[0], json_text(sheet.employee));
    append_item(text_[1], json_text(key_of_employee(sheet.id)));
    append_item(text_[2], json_text(sheet.answer));
    append_item(text_[3], json_text(kind_word(sheet.kind)));
    append_item(text_[4], json_text(sheet.kind == AnswerKind::failed ? sheet.failure : ""));
    append_item(counts_[0], std::to_string(sheet.missed));
    append_item(counts_[1], std::to_string(sheet.late));
    append_item(counts_[2], std::to_string(sheet.early));
    append_item(counts_[3], std::to_string(sheet.days.size()));
    for (const SheetDay& day : sheet.days) add_day(day);
    ++size_;
  }

  std::size_t size() const noexcept { return size_; }

  std::string json() const {
    // These names go with text_, counts_ and days_ by index, so a change of order here needs the
    // same change in add and add_day.
    static constexpr std::array<const char*, 5> text_names{"employee", "key", "answer", "status", "failure"};
    static constexpr std::array<const char*, 4> count_names{"missed", "late", "early", "day_count"};
    static constexpr std::array<const char*, 7> day_names{"day_word", "day_shift", "day_expected", "day_actual",
                                                          "day_missing", "day_late", "day_early"};
    std::string json = "{\"words\":" + words_.json() + ",\"shifts\":" + shifts_.json();
    for (std::size_t i = 0; i < text_names.size(); ++i) json += fmt::format(",\"{}\":[{}]", text_names[i], text_[i]);
    for (std::size_t i = 0; i < count_names.size(); ++i) json += fmt::format(",\"{}\":[{}]", count_names[i], counts_[i]);
    for (std::size_t i = 0; i < day_names.size(); ++i) json += fmt::format(",\"{}\":[{}]", day_names[i], days_[i]);
    return json + "}";
  }

 private:
  void add_day(const SheetDay& day) {
    const std::array<std::size_t, 2> codes{words_.code(status_word(day.status)), shifts_.code(day.shift)};
    const std::array<int32_t, 5> numbers{day.expected, day.actual, day.missing, day.late, day.early};
    for (std::size_t i = 0; i < codes.size(); ++i) append_item(days_[i], std::to_string(codes[i]));
    // The two codes fill columns 0 and 1, so the numbers start at 2: expected goes to days_[2],
    // early to days_[6].
    for (std::size_t i = 0; i < numbers.size(); ++i) append_item(days_[2 + i], std::to_string(numbers[i]));
  }

  std::size_t size_ = 0;
  std::array<std::string, 5> text_;
  std::array<std::string, 4> counts_;
  std::array<std::string, 7> days_;
  TextCodes words_, shifts_;
};

void write_grid_blocks(const MonthSheet& month, const TextSink& out) {
  GridColumns columns;
  std::size_t first = 0;
  // For 1200 employees the blocks start at 0, 500 and 1000 and hold 500, 500 and 200. The number
  // of the first employee moves on only after the block is written, and the fresh columns start
  // their code lists anew, so that no block needs the lists of another.
  const auto flush = [&] {
    write_block("grid", fmt::format(" data-first=\"{}\" data-count=\"{}\"", first, columns.size()),
                gzipped(columns.json()), out);
    first += columns.size();
    columns = GridColumns();
  };
  month.for_each([&](const EmployeeSheet& sheet) {
    columns.add(sheet);
    if (columns.size() == grid_chunk_employees) flush();
  });
  // Writes the remainder, and for an empty month one block with a count of 0. After exactly 500
  // employees the columns are empty and first is 500, so no empty block follows.
  if (columns.size() > 0 || first == 0) flush();
}

// The text of the month's JSON, cut after every detail_chunk_employees employees.
void write_detail_blocks(const MonthSheet& month, const TextSink& out) {
  // With no employee the visitor below would never run and the opening bracket would stay
  // unclosed.
  if (month.size() == 0) return write_block("detail", first_attribute(0), gzipped("[]\n"), out);
  std::string text = "[\n";
  std::size_t written = 0, first = 0;
  month.for_each([&](const EmployeeSheet& sheet) {
    // The count is raised before it is compared, so the last employee gets the closing bracket and
    // the others a comma.
    text += employee_json_line(sheet) + (++written < month.size() ? ",\n" : "\n]\n");
    // 450 employees give cuts after 200, 400 and 450. With 400 both conditions hold for the last
    // one, and it is still one block.
    if (written % detail_chunk_employees == 0 || written == month.size()) {
      write_block("detail", first_attribute(first), gzipped(text), out);
      first = written;
      text.clear();
    }
  });
}

void write_csv_blocks(const MonthSheet& month, const TextSink& out) {
  GzipSink csv([&out](std::string_view bytes) { write_block("csv", "", bytes, out); }, block_bytes);
  // Passed by reference so that the CSV goes through this very sink, the one that finish() then
  // ends; finish() must come after the last byte of the CSV.
  write_month_csv(month, {}, std::ref(csv));
  csv.finish();
}

}  // namespace

std::string base64(std::string_view bytes) {
  // Every 3 bytes, or a started group of them, become 4 characters, and EVP_EncodeBlock also
  // writes a closing NUL. For 4 bytes that is 4 * 2 + 1 = 9; the returned length of 8 leaves the
  // NUL out, and the resize drops it.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

// Needs a month that keeps every record, as for_each throws for one that has only counts.
void write_page_month(const MonthSheet& month, const TextSink& out) {
  write_grid_blocks(month, out);
  write_detail_blocks(month, out);
  write_csv_blocks(month, out);
}

}  // namespace kq::report
