#include "host/kq035/month_output.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "host/kq035/text_width.h"

namespace kq::tool {
namespace {

std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, display_width(text)), ' ');
}

std::array<std::string, 3> fields(const MonthRow& row) { return {row.employee, row.answer, row.status}; }

}  // namespace

std::string month_table(const std::vector<MonthRow>& rows) {
  const std::array<std::string, 3> head{"employee", "answer", "status"};
  std::array<std::size_t, 3> widths{};
  for (std::size_t i = 0; i < 3; ++i) widths[i] = display_width(head[i]);
  for (const MonthRow& row : rows) {
    const auto values = fields(row);
    for (std::size_t i = 0; i < 3; ++i) widths[i] = std::max(widths[i], display_width(values[i]));
  }
  const auto line = [&widths](const std::array<std::string, 3>& values) {
    return padded(values[0], widths[0]) + "  " + padded(values[1], widths[1]) + "  " + values[2] + "\n";
  };
  std::string text = line(head);
  for (const MonthRow& row : rows) text += line(fields(row));
  return text;
}

std::string csv_field(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string month_csv(const std::vector<MonthRow>& rows) {
  std::string text = "employee,answer,status\n";
  for (const MonthRow& row : rows) {
    text += csv_field(row.employee) + "," + csv_field(row.answer) + "," + csv_field(row.status) + "\n";
  }
  return text;
}

std::string month_json(const std::vector<MonthRow>& rows) {
  nlohmann::json array = nlohmann::json::array();
  for (const MonthRow& row : rows) {
    array.push_back({{"employee", row.employee}, {"answer", row.answer}, {"status", row.status}});
  }
  return array.dump(2) + "\n";
}

}  // namespace kq::tool
