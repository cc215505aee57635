#!/usr/bin/env bash
# Prints the text of the first printed page of a workbook as LibreOffice Calc prints it to PDF,
# or of the first page that holds TEXT, then a line "pages: N".
# Usage: workbook_first_page.sh WORKBOOK.xlsx [TEXT]
set -euo pipefail
workbook=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$workbook" "$work/workbook.xlsx"
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" --convert-to pdf --outdir "$work" \
  "$work/workbook.xlsx" > "$work/convert.log" 2>&1 || { cat "$work/convert.log" >&2; exit 1; }
pdftotext -layout "$work/workbook.pdf" - | awk -v RS='\f' -v text="${2:-}" 'index($0, text) { printf "%s", $0; exit }'
echo "pages: $(pdfinfo "$work/workbook.pdf" | sed -n 's/^Pages: *//p')"
