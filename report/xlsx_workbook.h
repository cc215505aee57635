// What every workbook of the tool shares (libxlsxwriter): a workbook written beside its path and
// put in its place whole, texts cut to what a cell holds, and the A4 landscape print setup.
#pragma once

#include <xlsxwriter.h>

#include <string>

#include "report/replacing_file.h"

namespace kq::report {

class Sheet;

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

  // A new sheet; throws std::runtime_error when the library refuses its name.
  Sheet add_sheet(const std::string& name);

  // Keeps the first error of a call of the library on the workbook or its sheets, for finish().
  void keep(lxw_error error) noexcept {
    if (first_error_ == LXW_NO_ERROR) first_error_ = error;
  }

  // Writes the workbook and puts it in its path's place, or throws std::runtime_error ("cannot
  // write PATH: reason") and leaves the path as it was: a call of the library that failed, a
  // temporary file that did not take every byte, a part that does not read back whole.
  void finish();

 private:
  ReplacingFile file_;
  std::string temporary_folder_;
  lxw_workbook* workbook_ = nullptr;
  lxw_error first_error_ = LXW_NO_ERROR;
};

// A sheet of a Workbook. Its writes keep the workbook's first error: a cell that the library
// refuses (past the last row or column, in a row before one already written) breaks the workbook.
class Sheet {
 public:
  Sheet(lxw_worksheet* sheet, Workbook& workbook) noexcept : sheet_(sheet), workbook_(&workbook) {}

  lxw_worksheet* get() const noexcept { return sheet_; }
  // For the library's other calls on the sheet: keep(worksheet_set_row_opt(sheet.get(), …)).
  void keep(lxw_error error) noexcept { workbook_->keep(error); }

  // A text cut to what a cell holds on a character boundary; blank when empty.
  void text(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format = nullptr);
  void number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format = nullptr);
  void blank(lxw_row_t row, lxw_col_t column, lxw_format* format);
  // A formula with the value it has when written, for readers that do not compute it.
  void formula(lxw_row_t row, lxw_col_t column, const std::string& formula, lxw_format* format, double value);

 private:
  lxw_worksheet* sheet_;
  Workbook* workbook_;
};

// The looks both workbooks share: a bold, wrapped, centred head with a rule below it; a bold total
// with a rule above it; the same for an average, shown with two decimals.
lxw_format* add_head_format(lxw_workbook* workbook);
lxw_format* add_total_format(lxw_workbook* workbook);
lxw_format* add_average_format(lxw_workbook* workbook);

// Grids print across the page; lists of a few columns down it, more rows a page.
enum class PageOrientation { landscape, portrait };

// A4, one page wide, the head row and the first column on every page, frozen beside them,
// `header` on every page, in a spreadsheet's header codes ("&Lrules&RPage &P of &N").
void print_on_a4(Sheet& sheet, const std::string& header,
                 PageOrientation orientation = PageOrientation::landscape);

}  // namespace kq::report
