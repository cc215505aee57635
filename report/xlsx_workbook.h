// What every workbook of the tool shares (libxlsxwriter): a workbook written beside its path and
// put in its place whole, texts cut to what a cell holds, and the A4 landscape print setup.
#pragma once

#include <xlsxwriter.h>

#include <string>

#include "report/replacing_file.h"

namespace kq::report {

// The workbook being written at a temporary path beside its own (ReplacingFile); it replaces
// the file at its path when finish() succeeds. Rows go to temporary files as they are written,
// so the rows of a sheet are written in order and each only once.
class Workbook {
 public:
  explicit Workbook(const std::string& path);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() const noexcept { return workbook_; }

  // Throws std::runtime_error when the workbook cannot be written.
  void finish();

 private:
  ReplacingFile file_;
  lxw_workbook* workbook_ = nullptr;
};

// A text in a cell, cut to what a cell holds on a character boundary; blank when empty.
void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& text,
                lxw_format* format = nullptr);

// Grids print across the page; lists of a few columns down it, more rows a page.
enum class PageOrientation { landscape, portrait };

// A4, one page wide, the head row and the first column on every page, frozen beside them,
// `header` on every page, in a spreadsheet's header codes ("&Lrules&RPage &P of &N").
void print_on_a4(lxw_worksheet* sheet, const std::string& header,
                 PageOrientation orientation = PageOrientation::landscape);

}  // namespace kq::report
