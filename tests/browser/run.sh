#!/usr/bin/env bash
# The browser tests: installs puppeteer-core and axe-core as package-lock.json pins them (npm ci, into
# WORK, only when the lock changed; .npmrc keeps the axe-core binding on our puppeteer-core rather
# than a puppeteer that downloads a browser of its own), then runs month_page_test.mjs with node's
# test runner, or another of this folder's scripts with its arguments (page_figures.mjs PAGE.html).
# Usage: run.sh WORK [SCRIPT ARGUMENT...]   (the test with KQ_TOOL, KQ_TEST_DB_DIR and KQ_BROWSER_OUT set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
shift
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules/puppeteer-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$here/.npmrc" "$work/"
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$here"/*.mjs "$work/"
cd "$work"
if [ $# -gt 0 ]; then
  exec node "$@"
fi
exec node --test --test-reporter=tap month_page_test.mjs
