#!/usr/bin/env bash
# extract_messages.sh SOURCE_DIR TEMPLATE VERSION SOURCE...: the template of the tool's messages
# and the page's. In C++, besides tr()/tr_format()/N_() and phrase() (a text in English and
# translated), the command line's descriptions are messages: the third argument of
# add_option/add_flag, the second of a command, of add_subcommand and of set_help_flag, a footer.
# In the page's script, t(), tf() and N_(); in its HTML, the texts and attributes that data-t and
# data-t-attr mark.
set -euo pipefail
source_dir=$1 template=$2 version=$3
shift 3
cd "$source_dir"
cpp_sources=() script_sources=() html_sources=()
for source in "$@"; do
  case $source in
    *.js) script_sources+=("$source") ;;
    *.html) html_sources+=("$source") ;;
    *) cpp_sources+=("$source") ;;
  esac
done
xgettext --from-code=UTF-8 --language=C++ --sort-by-file --no-wrap --add-comments=TRANSLATORS: \
  --package-name=kq035 --package-version="$version" --msgid-bugs-address= \
  --keyword= --keyword=tr --keyword=tr_format --keyword=N_ --keyword=phrase --keyword=add_option:3 --keyword=add_flag:3 \
  --keyword=command:2 --keyword=add_subcommand:2 --keyword=set_help_flag:2 --keyword=footer \
  --output="$template.new" "${cpp_sources[@]}" 2> "$template.log" || { cat "$template.log" >&2; exit 1; }
# Its one warning on success asks for a bug address that this project's catalogs do not carry.
rm "$template.log"
if [ ${#script_sources[@]} -gt 0 ]; then
  xgettext --join-existing --from-code=UTF-8 --language=JavaScript --sort-by-file --no-wrap --add-comments=TRANSLATORS: \
    --keyword= --keyword=t --keyword=tf --keyword=N_ --output="$template.new" "${script_sources[@]}"
fi
for page in "${html_sources[@]}"; do
  python3 "$(dirname "${BASH_SOURCE[0]}")/page_html_messages.py" . "$page" "$template.page.po"
  xgettext --join-existing --sort-by-file --no-wrap --output="$template.new" "$template.page.po"
  rm "$template.page.po"
done
# tr_format()'s {name} placeholders are python-brace-format to msgfmt --check-format, which then
# checks that a translation has the same ones (xgettext knows only C's formats in C++ sources);
# unwrapped, a message is one line up to its first line break.
# msgfmt reads no fill or width ({month:02}): such a message (a date's layout) goes unchecked.
awk '/^msgid / && /\{[a-z_]+\}/ && !/\{[a-z_]+:/ { print "#, python-brace-format" } { print }' "$template.new" > "$template.flagged"
mv "$template.flagged" "$template.new"
# The date of extraction alone never makes a new template (nor rebuilds the catalogs).
if [ -f "$template" ] && diff -q <(grep -v '^"POT-Creation-Date' "$template") <(grep -v '^"POT-Creation-Date' "$template.new") > /dev/null; then
  rm "$template.new"
  touch "$template"
else
  mv "$template.new" "$template"
fi
