#!/usr/bin/env bash
# The README's examples are the consumer test's own code: each file named here stands in README.md
# word for word, so that an example that a reader copies is one that CI builds and runs.
#
# Usage: tests/readme_examples_check.sh README FILE...
set -euo pipefail
readme=$(cat "$1")
shift
status=0
for file in "$@"; do
  code=$(cat "$file")
  if [[ "$readme" != *"$code"* ]]; then
    echo "readme_examples_check: FAIL: README.md does not hold $file as it is: copy the file into its code block" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "README holds $# examples as they are"
exit "$status"
