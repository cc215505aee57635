// The month snapshot's own statements: the transaction, the rule expressions inside it, and the
// set statements that read for many employees at once. Each set statement is a UNION ALL of one
// branch per employee (and category) whose condition is the module's own, tagged with the
// branch's number, or one in-list of the employees' ids, so that every comparison stays with the
// server.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

typedef struct st_mysql MYSQL;

namespace kq::report {

// "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", then a consistent, read-only snapshot.
std::vector<std::string> snapshot_start();

// The module's evaluation statement, time-limited as the module limits it; inside the read-only
// snapshot no expression can change data.
std::string evaluation_of_one(MYSQL* connection, const std::pair<std::string, std::string>& expression);
// Several expressions in one select, each in parentheses, in columns c0, c1, ….
std::string evaluation_of_many(MYSQL* connection, const std::vector<std::pair<std::string, std::string>>& expressions);

// Column k, the employee's number in the chunk, for each of its kqgl_mqry rows.
std::string exemption_rows(const std::vector<std::string>& employee_literals);
// Columns k and 班型编号 of each employee's kqgl_pdyy rows.
std::string assignments(const std::vector<std::string>& employee_literals);
// Columns k, 打卡时间 and 班型编号 of each employee's kqgl_sxb rows whose punch time matches
// one of the like patterns (each a month's or a year's key prefix followed by "%").
std::string period_punches(const std::vector<std::string>& employee_literals,
                           const std::vector<std::string>& pattern_literals);

// One row: the collations of the employee id columns of kqgl_mqry, kqgl_pdyy and kqgl_sxb, as the
// statements above compare them (NULL for an empty table).
std::string id_collations();
// The same rows as the first two statements above for the employees of an in-list
// (report/listed_ids.h), with the row's employee id in place of k.
std::string listed_exemptions(const std::vector<std::string>& id_literals);
std::string listed_assignments(const std::vector<std::string>& id_literals);
// The quoted first and last moments between which the late and early counts read punches.
struct PunchWindow {
  std::string from, until;
};

// Where the listed punch statement puts what the server makes of the module's conditions for a
// row: one bit each, packed into unsigned integer columns f0, f1, … after its four columns.
struct PunchFlags {
  static constexpr std::size_t bits_per_column = 63;
  std::size_t windows = 0, categories = 0;

  static constexpr std::size_t walked_bit() { return 0; }
  std::size_t window_bit(std::size_t window) const { return 1 + window; }
  std::size_t category_bit(std::size_t category) const { return 1 + windows + category; }
  std::size_t columns() const { return (1 + windows + categories + bits_per_column - 1) / bits_per_column; }
};

// For the employees of an in-list, every kqgl_sxb row that the two punch statements (the walked
// months' and the categories') of any of the windows read, in columns 员工编号, 打卡时间, 班型编号
// and 班型类别, then the flag columns (PunchFlags): the punch time matches a pattern; it lies in
// window k; its category equals category literal c. `whole` holds every window. With `apart`
// (each window ends before the next one begins) a punch is tested against the windows up to its
// own only.
std::string listed_punches(const std::vector<std::string>& id_literals, const std::vector<std::string>& pattern_literals,
                           const std::vector<std::string>& category_literals, const std::vector<PunchWindow>& windows,
                           const PunchWindow& whole, bool apart = false);

// Columns k (employee number), c (category number) and every column of kqgl_sxb, as the module's
// punch statement of each employee and category selects them.
std::string category_punches(const std::vector<std::string>& employee_literals,
                             const std::vector<std::string>& category_literals, const std::string& from_literal,
                             const std::string& until_literal);

}  // namespace kq::report
