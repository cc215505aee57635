#!/usr/bin/python3
"""Prints each sheet of a workbook as one line: its name, then the cells of its head row (a line break as a space), each
after a tab, and the text of the printed page's head.

Usage: sheet_heads.py WORKBOOK.xlsx"""

import sys

import openpyxl

for sheet in openpyxl.load_workbook(sys.argv[1]).worksheets:
    heads = [str(cell.value).replace("\n", " ") for cell in sheet[1] if cell.value is not None]
    print("\t".join([sheet.title] + heads + [sheet.oddHeader.left.text or ""]))
