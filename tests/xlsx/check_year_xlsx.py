#!/usr/bin/python3
"""Reads a year workbook written by `kq035 year --format xlsx` back with openpyxl and checks it
against `kq035 year --format json` of the same year and the tool's legend table: the grid's
answers and totals, the total and average rows, the legend beside the grid, the months' counts,
the autofilters and the print setup.

Usage: check_year_xlsx.py YEAR.xlsx YEAR.json LOOKS.json"""

import json
import sys

import openpyxl

COUNTS = ["late", "early", "missed"]

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def shown_answer(cell):
    if cell.get("status") == "score":
        return float(cell["answer"])
    if cell.get("status") == "failed":
        return "failed"
    return cell["answer"] or None


def check_print_setup(sheet, orientation):
    expect(sheet.freeze_panes == "B2", f"{sheet.title}: frozen at {sheet.freeze_panes}")
    expect(sheet.page_setup.orientation == orientation, f"{sheet.title}: {sheet.page_setup.orientation}")
    expect(str(sheet.page_setup.paperSize) == "9", f"{sheet.title}: paper {sheet.page_setup.paperSize}")
    expect(sheet.sheet_properties.pageSetUpPr.fitToPage and sheet.page_setup.fitToHeight == 0,
           f"{sheet.title}: not one page wide")
    expect(sheet.print_title_rows == "$1:$1", f"{sheet.title}: print titles {sheet.print_title_rows}")


def check_grid(grid, values, year, looks):
    employees = year["employees"]
    head = [c.value for c in grid[1][:16]]
    months = [month["month"] for month in employees[0]["months"]]
    expect(head == ["employee"] + months + COUNTS, f"year: head {head}")
    for row, employee in enumerate(employees, start=2):
        got = [grid.cell(row, c).value for c in range(1, 17)]
        wanted = [employee["employee"]] + [shown_answer(m) for m in employee["months"]] + [employee[c] for c in COUNTS]
        expect(got == wanted, f"year row {row}: {got} not {wanted}")
        for m, month in enumerate(employee["months"]):
            fill = grid.cell(row, 2 + m).fill
            plain = month.get("status") in (None, "score")
            expect((fill.fill_type is None) == plain, f"year {employee['employee']} {month['month']}: fill {fill.fill_type}")
    expect(grid.auto_filter.ref == f"A1:P{len(employees) + 1}", f"year: autofilter {grid.auto_filter.ref}")
    total_row = max(len(employees), len(looks)) + 2
    expect(values.cell(total_row, 1).value == "total", f"year: total row {total_row}")
    for c, count in enumerate(COUNTS):
        expect(str(grid.cell(total_row, 14 + c).value).startswith("=SUM("), f"year: total of {count} not a sum")
        expect(values.cell(total_row, 14 + c).value == sum(e[count] for e in employees), f"year: total of {count}")
    expect(values.cell(total_row + 1, 1).value == "average score", "year: average row")
    for m in range(12):
        scores = [float(e["months"][m]["answer"]) for e in employees if e["months"][m].get("status") == "score"]
        average = values.cell(total_row + 1, 2 + m).value
        expect(average == (round(sum(scores) / len(scores), 2) if scores else None), f"year: average of month {m + 1} {average}")
    # The answers' legend beside the grid's first rows.
    expect(grid.cell(1, 18).value == "legend", "year: the legend beside the head")
    for i, look in enumerate(looks, start=2):
        got = (grid.cell(i, 18).value, grid.cell(i, 19).value)
        expect(got == (look["word"], look["meaning"]), f"year: legend row {i} {got}")


def check_months(sheet, year):
    expect([c.value for c in sheet[1]] == ["employee", "month", "answer", "status"] + COUNTS, "months: head")
    wanted = [(e["employee"], m["month"], shown_answer(m), m["status"]) + tuple(m.get(c) for c in COUNTS)
              for e in year["employees"] for m in e["months"] if m["answer"] is not None]
    got = list(sheet.iter_rows(min_row=2, values_only=True))
    expect(got == wanted, f"months: {got[:2]} not {wanted[:2]} ({len(got)} rows, not {len(wanted)})")
    expect(sheet.auto_filter.ref == f"A1:G{len(wanted) + 1}", f"months: autofilter {sheet.auto_filter.ref}")


def main():
    workbook = openpyxl.load_workbook(sys.argv[1])
    values = openpyxl.load_workbook(sys.argv[1], data_only=True)
    with open(sys.argv[2], encoding="utf-8") as file:
        year = json.load(file)
    with open(sys.argv[3], encoding="utf-8") as file:
        looks = json.load(file)["answers"]
    expect(workbook.sheetnames == ["year", "months"], f"sheets {workbook.sheetnames}")
    check_grid(workbook["year"], values["year"], year, looks)
    check_months(workbook["months"], year)
    check_print_setup(workbook["year"], "landscape")
    check_print_setup(workbook["months"], "portrait")
    for failure in failures[:40]:
        print(failure)
    print(f"{len(year['employees'])} employees: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
