#!/usr/bin/env bash
# update_translations.sh TEMPLATE LANGUAGE...: each LANGUAGE.po merged with the template in place.
set -euo pipefail
template=$1
shift
for language in "$@"; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "$language.po" "$template"
done
