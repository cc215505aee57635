// The month inside the saved page, in the compact form the page decodes piece by piece: data
// blocks of base64 text (which holds no '<', so nothing can end its element), each a gzip of
//  - kq-grid: up to grid_chunk_employees employees as columns (ids, answers, counts) and their
//    days as numbers (the day's state and shift as codes into lists of the chunk's own);
//  - kq-detail: the text of kq035 month --format json for up to detail_chunk_employees employees,
//    the blocks joined being that text whole; a block is decoded when one of its employees is opened;
//  - kq-csv: one gzip stream of kq035 month --format csv, cut into blocks.
// Each grid and detail block names its first employee's number in data-first, a grid block
// its number of employees in data-count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "report/month_sheet.h"
#include "report/text_sink.h"

namespace kq::report {

inline constexpr std::size_t grid_chunk_employees = 500;
inline constexpr std::size_t detail_chunk_employees = 200;

std::string base64(std::string_view bytes);

// The data blocks of the month, each on a line of its own; the sheets are read three times.
void write_page_month(const MonthSheet& month, const TextSink& out);

}  // namespace kq::report
