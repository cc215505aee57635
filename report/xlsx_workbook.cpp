#include "report/xlsx_workbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "report/temporary_folder.h"
#include "report/translation.h"
#include "report/zip_read_back.h"

namespace kq::report {
namespace {

constexpr std::size_t longest_cell = 32000;  // bytes; a cell holds at most 32,767 characters
constexpr std::uint8_t a4_paper = 9;

std::string cell_text(const std::string& text) {
  if (text.size() <= longest_cell) return text;
  std::size_t end = longest_cell;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…";
}

// Each sheet's rows wait in a temporary file whose writes the library does not check: a full
// disk or a file size limit shows in the file's state, with the system's reason.
int rows_file_error(lxw_workbook* workbook) {
  lxw_worksheet* sheet = nullptr;
  LXW_FOREACH_WORKSHEET(sheet, workbook) {
    if (sheet->optimize_tmpfile == nullptr) continue;
    errno = 0;
    if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile) != 0) return errno != 0 ? errno : EIO;
  }
  return 0;
}

// libxlsxwriter says its failures on stderr, in English and over several lines; the tool says them
// once, in the reader's language. errno is the one the library left.
lxw_error close_quietly(lxw_workbook* workbook) {
  std::fflush(stderr);
  const int kept = dup(STDERR_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (kept >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  if (nowhere >= 0) close(nowhere);
  errno = 0;
  const lxw_error error = workbook_close(workbook);
  const int error_number = errno;
  if (kept >= 0) {
    dup2(kept, STDERR_FILENO);
    close(kept);
  }
  errno = error_number;
  return error;
}

}  // namespace

Workbook::Workbook(const std::string& path) : file_(path), temporary_folder_(temporary_folder()) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = temporary_folder_.data();
  workbook_ = workbook_new_opt(file_.temporary_path().c_str(), &options);
  if (workbook_ == nullptr) throw std::runtime_error(tr_format("cannot create the workbook {file}", fmt::arg("file", path)));
}

Workbook::~Workbook() {
  if (workbook_ != nullptr) close_quietly(workbook_);
}

Sheet Workbook::add_sheet(const std::string& name) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.c_str());
  if (sheet == nullptr) {
    throw std::runtime_error(tr_format("cannot write {file}: the workbook refuses the sheet name {name}", fmt::arg("file", file_.path()),
                                       fmt::arg("name", name)));
  }
  return {sheet, *this};
}

// The library leaves unchecked the writes of the temporary files it assembles the parts in, so
// the finished archive is read back: a part cut short by a full disk or a size limit shows there.
void Workbook::finish() {
  const auto fail = [this](const std::string& reason) {
    throw std::runtime_error(tr_format("cannot write {file}: {reason}", fmt::arg("file", file_.path()), fmt::arg("reason", reason)));
  };
  const auto temporary_file_failed = [&](const std::string& reason) {
    fail(tr_format("a temporary file in {folder}: {reason}", fmt::arg("folder", temporary_folder_), fmt::arg("reason", reason)));
  };
  const auto library_words = [](lxw_error error) { return tr_format("the workbook library stopped: {error}", fmt::arg("error", lxw_strerror(error))); };
  if (first_error_ != LXW_NO_ERROR) fail(library_words(first_error_));
  if (const int error = rows_file_error(workbook_)) temporary_file_failed(system_error_text(error));
  const lxw_error error = close_quietly(std::exchange(workbook_, nullptr));
  const int error_number = errno;
  if (error != LXW_NO_ERROR) {
    const std::string reason = error_number != 0 ? system_error_text(error_number) : library_words(error);
    if (error == LXW_ERROR_CREATING_TMPFILE || error == LXW_ERROR_READING_TMPFILE) temporary_file_failed(reason);
    fail(reason);
  }
  const std::optional<std::string> part = part_not_whole(file_.temporary_path());
  if (part && part->empty()) fail(tr("the written file does not read back whole"));
  if (part) temporary_file_failed(tr_format("{part} came out cut short (a full disk or a file size limit)", fmt::arg("part", *part)));
  file_.commit();
}

void Sheet::text(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format) {
  if (text.empty()) return blank(row, column, format);
  keep(worksheet_write_string(sheet_, row, column, cell_text(text).c_str(), format));
}

void Sheet::number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format) {
  keep(worksheet_write_number(sheet_, row, column, value, format));
}

void Sheet::blank(lxw_row_t row, lxw_col_t column, lxw_format* format) {
  keep(worksheet_write_blank(sheet_, row, column, format));
}

void Sheet::formula(lxw_row_t row, lxw_col_t column, const std::string& formula, lxw_format* format, double value) {
  keep(worksheet_write_formula_num(sheet_, row, column, formula.c_str(), format, value));
}

lxw_format* add_head_format(lxw_workbook* workbook) {
  lxw_format* head = workbook_add_format(workbook);
  format_set_bold(head);
  format_set_text_wrap(head);
  format_set_align(head, LXW_ALIGN_CENTER);
  format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
  format_set_bottom(head, LXW_BORDER_THIN);
  return head;
}

lxw_format* add_total_format(lxw_workbook* workbook) {
  lxw_format* total = workbook_add_format(workbook);
  format_set_bold(total);
  format_set_top(total, LXW_BORDER_THIN);
  return total;
}

lxw_format* add_average_format(lxw_workbook* workbook) {
  lxw_format* average = add_total_format(workbook);
  format_set_num_format(average, "0.00");
  return average;
}

void print_on_a4(Sheet& sheet, const std::string& header, PageOrientation orientation) {
  lxw_worksheet* printed = sheet.get();
  if (orientation == PageOrientation::landscape) {
    worksheet_set_landscape(printed);
  } else {
    worksheet_set_portrait(printed);
  }
  worksheet_set_paper(printed, a4_paper);
  worksheet_fit_to_pages(printed, 1, 0);
  sheet.keep(worksheet_repeat_rows(printed, 0, 0));
  sheet.keep(worksheet_repeat_columns(printed, 0, 0));
  worksheet_set_margins(printed, 0.4, 0.4, 0.6, 0.6);
  sheet.keep(worksheet_set_header(printed, header.c_str()));
  worksheet_freeze_panes(printed, 1, 1);
}

}  // namespace kq::report
