#!/usr/bin/env bash
# compile_catalog.sh TEMPLATE LANGUAGE.po MERGED.po CATALOG.mo: the language's translations merged
# with the template of the sources and compiled; fails, naming them, on messages without a
# translation or with a fuzzy one, and (msgfmt --check-format) on placeholders that differ.
set -euo pipefail
template=$1 translations=$2 merged=$3 catalog=$4
msgmerge --quiet --no-fuzzy-matching --output-file="$merged" "$translations" "$template"
missing=$(msgattrib --untranslated --no-obsolete "$merged")
fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$merged")
if [ -n "$missing" ] || [ -n "$fuzzy" ]; then
  echo "$translations: these messages need a translation (run the kq035_update_po target, then translate):" >&2
  # Each listing opens with the catalog's header: the messages follow its blank line.
  printf '%s\n\n%s\n' "$missing" "$fuzzy" | awk 'NF == 0 { past_header = 1; next } past_header && /^(#:|msgid|")/' >&2
  exit 1
fi
mkdir -p "$(dirname "$catalog")"
msgfmt --check --check-format --output-file="$catalog" "$merged"
