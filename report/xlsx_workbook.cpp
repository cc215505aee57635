#include "report/xlsx_workbook.h"

#include <stdexcept>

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

}  // namespace

Workbook::Workbook(const std::string& path) : file_(path) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  workbook_ = workbook_new_opt(file_.temporary_path().c_str(), &options);
  if (workbook_ == nullptr) throw std::runtime_error("cannot create the workbook " + path);
}

Workbook::~Workbook() {
  if (workbook_ != nullptr) workbook_close(workbook_);
}

void Workbook::finish() {
  const lxw_error error = workbook_close(workbook_);
  workbook_ = nullptr;
  if (error != LXW_NO_ERROR) throw std::runtime_error("cannot write " + file_.path() + ": " + lxw_strerror(error));
  file_.commit();
}

void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format) {
  if (text.empty()) {
    worksheet_write_blank(sheet, row, column, format);
  } else {
    worksheet_write_string(sheet, row, column, cell_text(text).c_str(), format);
  }
}

void print_on_a4(lxw_worksheet* sheet, const std::string& header, PageOrientation orientation) {
  if (orientation == PageOrientation::landscape) {
    worksheet_set_landscape(sheet);
  } else {
    worksheet_set_portrait(sheet);
  }
  worksheet_set_paper(sheet, a4_paper);
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_repeat_rows(sheet, 0, 0);
  worksheet_repeat_columns(sheet, 0, 0);
  worksheet_set_margins(sheet, 0.4, 0.4, 0.6, 0.6);
  worksheet_set_header(sheet, header.c_str());
  worksheet_freeze_panes(sheet, 1, 1);
}

}  // namespace kq::report
