#!/usr/bin/python3
"""Reads the workbook of `kq035 rules try --format xlsx` back with openpyxl and checks it against
the CSV of the same comparison: the head row, each employee's current and new answer (numbers as
numbers, other answers as text, "" as an empty cell), the difference, and the summary below.

Usage: check_rules_xlsx.py TRY.xlsx TRY.csv"""

import csv
import re
import sys

import openpyxl

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def cell_of(text):
    if text == "":
        return None
    if re.fullmatch(r"-?[0-9]+(\.[0-9]+)?", text):
        return float(text)
    return text


def main(workbook_path, csv_path):
    with open(csv_path, newline="", encoding="utf-8") as file:
        rows = list(csv.reader(file))
    with open(workbook_path, "rb") as file:  # a file object: the name need not end in .xlsx
        sheet = openpyxl.load_workbook(file)["rules"]
    expect([c.value for c in sheet[1]][:4] == rows[0], f"head row {[c.value for c in sheet[1]]}")
    for number, row in enumerate(rows[1:], start=2):
        values = [sheet.cell(row=number, column=column).value for column in range(1, 5)]
        wanted = [row[0]] + [cell_of(text) for text in row[1:]]
        got = [values[0]] + [float(v) if isinstance(v, (int, float)) else v for v in values[1:]]
        expect(got == wanted, f"row {number}: {got} in the workbook, {wanted} in the CSV")
    summary = sheet.cell(row=len(rows) + 2, column=1).value or ""
    expect(re.match(r"[0-9]+ rise, [0-9]+ fall, [0-9]+ stay", summary), f"summary {summary!r}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
