#!/usr/bin/env bash
# The manual kq035(1) names what the tool's help names: every command in a section of its own
# under COMMANDS, every option of the tool under OPTIONS, and every option of a command in that
# command's section; and man(1) renders each page given without a warning. A failure means that
# the tool gained a command or an option that man/kq035.1.in does not describe yet: write it there.
#
# Usage: tests/man_page_check.sh TOOL PAGE [PAGE...]   (the first page is kq035(1); one in a
# folder zh_CN/ has its sections' names in Chinese)
set -euo pipefail
export LC_ALL=C.UTF-8
tool=$1
page=$2
shift
failures=0
fail() { echo "man_page_check: FAIL: $*" >&2; failures=$((failures + 1)); }

# The page's text as a reader sees it: no font changes, plain hyphens.
text=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' "$page")
# section NAME: the text of the .SH section NAME.
section() { awk -v name="$1" '$0 == ".SH " name { on = 1; next } /^\.SH / { on = 0 } on' <<<"$text"; }
# subsection NAME: the text of the .SS subsection NAME.
subsection() { awk -v name="$1" '$0 == ".SS " name { on = 1; next } /^\.S[SH] / { on = 0 } on' <<<"$text"; }
# The options that a help text names.
options_of() {
  grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' <<<"$1" | sed 's/^[ ,]//' | sort -u || true
}

# check_help LABEL HELP TEXT [LEFT_OUT...]: each option of HELP stands in TEXT as a word.
check_help() {
  local label=$1 help=$2 where=$3 option
  shift 3
  for option in $(options_of "$help"); do
    [[ " $* " == *" $option "* ]] && continue
    grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$where" || fail "$label has the option $option, the man page does not"
  done
}

# The sections every kq035(1) has, in the page's language; the third and the fourth list the
# commands and the tool's options.
if [ "$(basename "$(dirname "$page")")" = zh_CN ]; then
  sections=(名称 概述 描述 命令 选项 退出状态 环境 文件 安全 示例 参见)
else
  sections=(NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES SECURITY EXAMPLES "SEE ALSO")
fi
for name in "${sections[@]}"; do
  [ -n "$(section "$name")" ] || fail "the man page has no section $name"
done

main_help=$("$tool" --help)
check_help "kq035" "$main_help" "$(section "${sections[4]}")"
commands=$(awk '/^Subcommands:$/ { in_list = 1; next } in_list && /^  [^ ]/ { print $1 } /^$/ { in_list = 0 }' \
  <<<"$main_help")
[ -n "$commands" ] || fail "no commands found in '$tool --help'"
commands_section=$(section "${sections[3]}")
for command in $commands; do
  grep -qx "\.SS $command" <<<"$commands_section" || { fail "kq035 has the command $command, the man page does not"; continue; }
  # -h/--help of every command is described once, under OPTIONS.
  check_help "kq035 $command" "$("$tool" "$command" --help)" "$(subsection "$command")" -h --help
done

for manual in "$@"; do
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$manual" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man reports on $(basename "$manual"): $warnings"
done

[ "$failures" = 0 ] || exit 1
echo "man page: $(wc -w <<<"$commands") commands, every option of the help; $# pages without a warning"
