#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as built, once with the module, the
# host libraries and the tool under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
# Each test run starts its own private MariaDB server.
set -euo pipefail
cd "$(dirname "$0")"

bash .ci/install-deps.sh
bash tests/browser/install-deps.sh

run_tests() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$(nproc)" || return 1
  (cd "$dir" && ctest -j "$(nproc)" --output-on-failure) || return 1
}

run_tests build

# Sanitizer reports of every process (the tool's workers too) go to files: any file fails the run.
reports=$PWD/build-asan/sanitizer-reports
rm -rf "$reports" && mkdir -p "$reports"
# This compiler's sanitizer runtime takes a thread-local block of a loaded library that starts 16
# bytes into a page (the first block of its size class, for one) for one with an old glibc's header,
# and LeakSanitizer's tracer then crashes scanning the range it misread. Without the interception
# such a block is still scanned, as a heap block that the thread's table of blocks points to.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
status=0
run_tests build-asan -DKQ_SANITIZE=ON -DKQ_BUILD_TOOL=ON || status=$?
if compgen -G "$reports/*" > /dev/null; then
  cat "$reports"/* >&2
  echo "sanitizer reports above" >&2
  exit 1
fi
exit "$status"
