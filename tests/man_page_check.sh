#!/usr/bin/env bash
# The man page kq035(1) lists what the tool's help lists: every command, and every option of the
# tool and of each command; and man(1) renders it without a warning. The page is written from the
# help at build time (man/make_man_page.sh), so a failure here means that the writer no longer
# reads some part of the help: mend man/make_man_page.sh, then `cmake --build build` writes the
# page again.
#
# Usage: tests/man_page_check.sh TOOL PAGE
set -euo pipefail
export LC_ALL=C.UTF-8
tool=$1
page=$2
failures=0
fail() { echo "man_page_check: FAIL: $*" >&2; failures=$((failures + 1)); }

# The page's text as a reader sees it: no font changes, plain hyphens.
text=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' "$page")
# The options that a help text names; --help (-?) is left out of the page on purpose.
options_of() {
  grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' <<<"$1" | sed 's/^[ ,]//' | grep -vxE -- '--help' | sort -u || true
}

check_help() {
  local label=$1 help=$2 section=$3 option
  for option in $(options_of "$help"); do
    grep -qF -- "$option" <<<"$section" || fail "$label has the option $option, the man page does not"
  done
}

main_help=$("$tool" --help)
check_help "kq035" "$main_help" "$(sed -n '/^\.SH OPTIONS/,/^\.SH COMMANDS/p' <<<"$text")"
commands=$(awk '/^Subcommands:$/ { in_list = 1; next } in_list && /^  [^ ]/ { print $1 } /^$/ { in_list = 0 }' \
  <<<"$main_help")
for command in $commands; do
  section=$(awk -v name="$command" '$0 == ".SS " name { on = 1; next } /^\.S[SH] / { on = 0 } on' <<<"$text")
  if [ -z "$section" ]; then
    fail "kq035 has the command $command, the man page does not"
    continue
  fi
  check_help "kq035 $command" "$("$tool" "$command" --help)" "$section"
done

if command -v man > /dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 > /dev/null || true)
  [ -z "$warnings" ] || fail "man reports: $warnings"
fi

[ "$failures" = 0 ] || exit 1
echo "man page: $(wc -w <<<"$commands") commands, every option of the help"
