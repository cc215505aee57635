#!/usr/bin/env bash
# The one command a newcomer runs: installs what the build needs (Debian, via sudo when not
# root), builds into build/ when something changed, then runs the kq035 tool with the given
# arguments, e.g. ./run.sh kq035 month --month 2007-01 (a leading "kq035" word is dropped).
set -euo pipefail
cd "$(dirname "$0")"

# Configures on first use, then builds the tool and the libraries it loads; output only on failure.
build_tool() {
  local log=build/run-build.log
  mkdir -p build
  if [ ! -f build/CMakeCache.txt ]; then
    echo "run.sh: configuring and building into build/ (first run only)" >&2
    if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
  fi
  if ! cmake --build build --target kq035_tool > "$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
}

bash .ci/install-deps.sh
build_tool
[ "${1:-}" = kq035 ] && shift
exec build/bin/kq035 "$@"
