#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as built, once under AddressSanitizer
# and UndefinedBehaviorSanitizer. Each test run starts its own private MariaDB server.
set -euo pipefail
cd "$(dirname "$0")"

bash .ci/install-deps.sh

run_tests() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$(nproc)"
  (cd "$dir" && ctest -j "$(nproc)" --output-on-failure)
}

run_tests build
run_tests build-asan -DKQ_SANITIZE=ON -DKQ_BUILD_TOOL=OFF
