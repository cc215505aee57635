#!/usr/bin/env bash
# Prints the text of the first printed page of a workbook as LibreOffice Calc prints it to PDF,
# then a line "pages: N". Usage: workbook_first_page.sh WORKBOOK.xlsx
set -euo pipefail
workbook=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$workbook" "$work/workbook.xlsx"
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" --convert-to pdf --outdir "$work" \
  "$work/workbook.xlsx" > "$work/convert.log" 2>&1 || { cat "$work/convert.log" >&2; exit 1; }
pdftotext -f 1 -l 1 -layout "$work/workbook.pdf" -
echo "pages: $(pdfinfo "$work/workbook.pdf" | sed -n 's/^Pages: *//p')"
