#!/usr/bin/python3
"""Reads a month workbook written by `kq035 month --format xlsx` back with openpyxl and checks it
against `kq035 month --format json` of the same month and the tool's legend table: the grid's
size, cells and fills, its legend, the print setup, the summary's numbers and totals, the
rules applied, and the punches: every one the run checked, the missing ones among them, those
that matter the same as the month's JSON gives them.

Usage: check_month_xlsx.py MONTH.xlsx MONTH.json LOOKS.json"""

import datetime
import json
import sys

import openpyxl

WEEKDAYS = ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def argb(colour):
    return "FF" + colour[1:].upper()


def day_state(employee, day):
    if employee["status"] == "failed":
        return "failed"
    if day["status"] == "complete" and (day["late"] or day["early"]):
        return "late_or_early"
    return day["status"]


def expected_cell(looks, employee, day):
    look = looks[day_state(employee, day)]
    marks = ("L" if day["late"] else "") + ("E" if day["early"] else "") if look["marks_late_early"] else ""
    return look["symbol"] + (str(day["missing"]) if look["counts_missing"] else "") + marks, argb(look["colour"])


def answer_value(employee):
    text = employee["failure"] if employee["status"] == "failed" else employee["answer"]
    try:
        return float(text) if employee["status"] == "score" else text
    except ValueError:
        return text


def check_grid(grid, employees, looks):
    days = employees[0]["days"]
    legend_column = 2 + len(days) + 2
    expect(grid.max_column == legend_column + 1, f"grid: {grid.max_column} columns, not {legend_column + 1}")
    expect([c.value for c in grid[1][:2]] == ["employee", "answer"], "grid: head")
    for d, day in enumerate(days):
        year, month, number = map(int, day["date"].split("-"))
        weekday = WEEKDAYS[datetime.date(year, month, number).weekday()]
        expect(grid.cell(1, 3 + d).value == f"{number}\n{weekday}", f"grid: head of {day['date']}")
    for row, employee in enumerate(employees, start=2):
        expect(grid.cell(row, 1).value == employee["employee"] and grid.cell(row, 1).data_type == "s",
               f"grid row {row}: id {grid.cell(row, 1).value!r} ({grid.cell(row, 1).data_type})")
        answer = grid.cell(row, 2).value
        expected = answer_value(employee)
        numeric = isinstance(expected, float)
        expect(answer == expected and isinstance(answer, (int, float)) == numeric, f"grid row {row}: answer {answer!r}")
        for d, day in enumerate(employee["days"]):
            cell = grid.cell(row, 3 + d)
            symbol, fill = expected_cell(looks, employee, day)
            expect((cell.value or "") == symbol, f"grid {employee['employee']} {day['date']}: {cell.value!r} not {symbol!r}")
            expect(cell.fill.fill_type == "solid" and cell.fill.fgColor.rgb == fill,
                   f"grid {employee['employee']} {day['date']}: fill {cell.fill.fgColor.rgb} not {fill}")
    # The legend beside the first rows, so that it prints on the first page.
    expect(grid.cell(1, legend_column).value == "legend", "grid: the legend beside the head")
    for i, look in enumerate(looks.values(), start=2):
        got = ((grid.cell(i, legend_column).value or ""), grid.cell(i, legend_column).fill.fgColor.rgb,
               grid.cell(i, legend_column + 1).value)
        expect(got == (look["legend"], argb(look["colour"]), look["meaning"]), f"grid: legend row {i} {got} not {look}")
    expect(grid.max_row == max(1 + len(employees), 1 + len(looks)), f"grid: {grid.max_row} rows")


def check_print_setup(sheet):
    expect(sheet.freeze_panes == "B2", f"{sheet.title}: frozen at {sheet.freeze_panes}")
    # The punches, a list of a few columns, print down the page.
    orientation = "portrait" if sheet.title == "punches" else "landscape"
    expect(sheet.page_setup.orientation == orientation, f"{sheet.title}: {sheet.page_setup.orientation}")
    expect(str(sheet.page_setup.paperSize) == "9", f"{sheet.title}: paper {sheet.page_setup.paperSize} (A4 is 9)")
    # fitToWidth is left out when it is 1, its default.
    setup = sheet.page_setup
    expect(sheet.sheet_properties.pageSetUpPr.fitToPage and setup.fitToWidth in (None, 1) and setup.fitToHeight == 0,
           f"{sheet.title}: not one page wide ({setup.fitToWidth} x {setup.fitToHeight})")
    expect(sheet.print_title_rows == "$1:$1", f"{sheet.title}: print titles {sheet.print_title_rows}")


COUNTS = ["late", "early", "missed", "period_days", "working_days", "holidays_on_working_days", "days_missing_punches"]
POINTS = ["迟到", "早退", "未打卡"]


def counts_of(employee):
    points = {block["kind"]: block["points"] for block in employee["rules"]}
    return [employee[name] for name in COUNTS] + [points.get(kind, 0) for kind in POINTS]


def check_summary(summary, values, employees):
    for row, employee in enumerate(employees, start=2):
        expect(summary.cell(row, 1).value == employee["employee"], f"summary row {row}: id")
        expect(summary.cell(row, 3).value == employee["status"], f"summary row {row}: status")
        numbers = [summary.cell(row, 4 + c).value for c in range(len(COUNTS) + len(POINTS))]
        why = summary.cell(row, 4 + len(COUNTS) + len(POINTS)).value
        expect((why or "") == employee["reason"], f"summary row {row}: why {why!r} not {employee['reason']!r}")
        expect((why is None) == (employee["status"] == "score"), f"summary row {row}: a reason for every kind but a score")
        if employee["status"] == "failed":
            expect(numbers == [None] * len(numbers), f"summary row {row}: counts of a failed employee {numbers}")
            continue
        expect(all(isinstance(n, (int, float)) for n in numbers), f"summary row {row}: counts not numbers {numbers}")
        expect(numbers == counts_of(employee), f"summary row {row}: {numbers} not {counts_of(employee)}")
    total_row, average_row = len(employees) + 2, len(employees) + 3
    expect(values.cell(total_row, 1).value == "total", "summary: the total row")
    scored = [e for e in employees if e["status"] != "failed"]
    # Totals of counts and points only: a total of days or working days means nothing.
    totals = [sum(column) if name in ("late", "early", "missed") or name in POINTS else None
              for name, column in zip(COUNTS + POINTS, zip(*map(counts_of, scored)))]
    got = [values.cell(total_row, 4 + c).value for c in range(len(totals))]
    expect(got == totals, f"summary totals {got} not {totals}")
    heads = [summary.cell(1, 4 + c).value for c in range(len(COUNTS))]
    expect(heads == [name.replace("_", " ") for name in COUNTS], f"summary: heads {heads}")
    expect(summary.auto_filter.ref is not None and summary.auto_filter.ref.startswith("A1:"),
           f"summary: autofilter {summary.auto_filter.ref}")
    expect(str(summary.cell(total_row, 4).value).startswith("=SUM("), "summary: the totals are formulas")
    scores = [float(e["answer"]) for e in employees if e["status"] == "score"]
    average = values.cell(average_row, 2).value
    expect(values.cell(average_row, 1).value == "average score" and average == round(sum(scores) / len(scores), 2),
           f"summary: average {average}")


def check_rules(rules, employees):
    blocks = [(e["employee"], b) for e in employees for b in e["rules"]]
    expect(rules.max_row == 1 + len(blocks), f"rules: {rules.max_row - 1} rows, not {len(blocks)}")
    for row, (employee, block) in enumerate(blocks, start=2):
        got = [rules.cell(row, c).value for c in (1, 2, 3, 9)]
        expect(got == [employee, block["kind"], block["count"], block["points"]], f"rules row {row}: {got}")
        rule, condition = rules.cell(row, 4).value, rules.cell(row, 5).value
        expect(rule == block["rule"], f"rules row {row}: rule {rule}")
        expect(condition == (block["condition"] if block["rule"] is not None else "none held"),
               f"rules row {row}: condition {condition!r}")


PUNCH_HEADS = ["employee", "date", "time", "category", "remark", "expected", "verdict", "minutes late or early"]


def verdict_text(punch):
    return punch["verdict"] if punch["count"] == 1 else f"{punch['count']} missing"


def check_punches(punches, employees):
    expect([c.value for c in punches[1]] == PUNCH_HEADS, f"punches: head {[c.value for c in punches[1]]}")
    expect(punches.auto_filter.ref == f"A1:H{punches.max_row}", f"punches: autofilter {punches.auto_filter.ref}")
    rules = punches.auto_filter.filterColumn
    expect(len(rules) == 1 and rules[0].colId == 6 and sorted(f.val for f in rules[0].customFilters.customFilter) ==
           ["not checked", "on time"], "punches: filtered to the verdicts that matter")
    rows = {}
    for number, row in enumerate(punches.iter_rows(min_row=2, values_only=True), start=2):
        hidden = punches.row_dimensions[number].hidden
        expect(hidden == (row[6] in ("on time", "not checked")), f"punches: row {number} {row} hidden {hidden}")
        rows.setdefault(row[0], []).append(row)
        expect(row[6] in ("on time", "not checked", "late", "early", "missing") or row[6].endswith(" missing"),
               f"punches: verdict {row[6]!r}")
        expect((row[7] is not None) == (row[6] in ("late", "early")), f"punches: minutes of {row}")
    for employee in employees:
        shown = [row for row in rows.get(employee["employee"], []) if row[6] not in ("on time", "not checked")]
        expected = [(employee["employee"], p["date"], p["time"], p["category"], p["remark"], p["expected"], verdict_text(p),
                     p["minutes_off"]) for p in employee.get("punches_that_matter", [])]
        expect(shown == expected, f"punches of {employee['employee']}: {shown[:3]} not {expected[:3]}")
    expect(sum(len(e.get("punches_that_matter", [])) for e in employees) > 0, "punches: none that matter")


def main():
    workbook = openpyxl.load_workbook(sys.argv[1])
    values = openpyxl.load_workbook(sys.argv[1], data_only=True)
    with open(sys.argv[2], encoding="utf-8") as file:
        employees = json.load(file)
    with open(sys.argv[3], encoding="utf-8") as file:
        looks = {look["name"]: look for look in json.load(file)["days"]}
    expect(workbook.sheetnames == ["grid", "summary", "rules", "punches"], f"sheets {workbook.sheetnames}")
    check_grid(workbook["grid"], employees, looks)
    for name in workbook.sheetnames:
        check_print_setup(workbook[name])
    check_summary(workbook["summary"], values["summary"], employees)
    check_rules(workbook["rules"], employees)
    check_punches(workbook["punches"], employees)
    for failure in failures[:40]:
        print(failure)
    print(f"{len(employees)} employees, {len(employees[0]['days'])} days: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
