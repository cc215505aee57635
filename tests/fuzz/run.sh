#!/usr/bin/env bash
# The module's libFuzzer targets: installs what is missing (Debian, via sudo when not root), builds
# them with clang into build-fuzz/, starts a private database server for exports_fuzz, and runs
# every target for SECONDS (default 60), side by side, each on a writable copy of its seeds.
# Prints each target's executions; exits non-zero on any finding (its input and log stay in
# build-fuzz/runs/<target>/).
#   tests/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
build=$PWD/build-fuzz
targets=(conversions_fuzz dispatcher_fuzz exports_fuzz)
fuzzer_pids=()

source .ci/debian_packages.sh
install_missing() {
  install_missing_packages clang libclang-rt-14-dev build-essential cmake ninja-build pkg-config libmariadb-dev \
    mariadb-server mariadb-client
}

# Configures on first use and builds; the output only on failure.
build_targets() {
  local log=$build/build.log
  mkdir -p "$build"
  if ! { CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja && cmake --build "$build"; } > "$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
}

stop_everything() {
  local pid
  for pid in "${fuzzer_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$build/kq035-test-server" stop "$build/db"
}

# Starts one target in the background on a fresh copy of its seeds; its log and any input that
# found something go to build-fuzz/runs/<target>/.
start_target() {
  local target=$1 dir=$build/runs/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "tests/fuzz/corpus/$target" "$dir/corpus"
  KQ_FUZZ_SOCKET=$(cat "$build/db/socket") "$build/$target" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" > "$dir/log" 2>&1 &
  fuzzer_pids+=($!)
}

# The target's line of the summary; on a finding, also the report that its log begins there.
report_target() {
  local target=$1 status=$2 log=$build/runs/$1/log runs elapsed
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  if [ "$status" = 0 ]; then
    echo "$target: ${runs:-?} runs in ${elapsed:-$seconds} s, no finding"
  else
    sed -n '/ERROR\|runtime error\|check failed/,$p' "$log" | head -n 60 >&2
    echo "$target: FINDING after ${runs:-?} runs (exit $status); input and log in build-fuzz/runs/$target/"
  fi
}

install_missing
build_targets
unset KQ_HOST_TRACE
trap stop_everything EXIT
"$build/kq035-test-server" start "$build/db"

for target in "${targets[@]}"; do start_target "$target"; done
findings=0
for i in "${!targets[@]}"; do
  status=0
  wait "${fuzzer_pids[$i]}" || status=$?
  report_target "${targets[$i]}" "$status"
  [ "$status" = 0 ] || findings=$((findings + 1))
done
fuzzer_pids=()
[ "$findings" = 0 ]
