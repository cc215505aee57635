#!/usr/bin/env bash
# The Windows DLLs, proven under Wine against a real MariaDB server: builds the cross build
# (build-win) and the Linux runner (build), starts a private server on a Unix socket and on a free
# TCP port of 127.0.0.1, checks the DLLs' export tables, then plays the case table through the
# Linux module (socket) and through the Windows DLLs under Wine (TCP), then the cases of a host
# without the common-service library's lookups the same way. Fails when an answer
# differs from the table or the two outputs differ in any byte. Server and wineserver are stopped
# on exit.
#
# Usage (as root, from anywhere): bash tests/windows/run.sh
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win_build=$repo/build-win
linux_build=$repo/build
out=$win_build/cases
source "$repo/tests/support/script_helpers.sh" windows

export WINEPREFIX=$win_build/wineprefix WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
db_dir=$win_build/testdb
cleanup() {
  [ -x "$linux_build/bin/kq035-test-server" ] && "$linux_build/bin/kq035-test-server" stop "$db_dir" || true
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

# Each run's step logs begin empty.
mkdir -p "$out" && rm -f "$out"/*.log
"$repo/.ci/windows-deps.sh" "$win_build/deps"

say "cross build (build-win)"
quietly "$out/cross-build.log" cmake -S "$repo" -B "$win_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DKQ_WIN_DEPS="$win_build/deps"
quietly "$out/cross-build.log" cmake --build "$win_build"

say "export tables"
"$repo/tests/windows/check_exports.sh" "$win_build"

say "Linux runner (build)"
quietly "$out/linux-build.log" cmake -S "$repo" -B "$linux_build" -G Ninja
quietly "$out/linux-build.log" cmake --build "$linux_build" --target case_runner kq035 dll_Halvorn dll_Castrel_recording \
  kq035-test-server

port=$(free_port)
say "test server on a Unix socket and 127.0.0.1:$port"
"$linux_build/bin/kq035-test-server" start "$db_dir" --port "$port"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "creating the Wine prefix"
  quietly "$out/wineboot.log" wineboot -i
fi

say "cases through the Linux module"
(cd "$out" && LD_LIBRARY_PATH="$linux_build/lib/recording:$linux_build/lib" \
  "$linux_build/tests/windows/case_runner" "$linux_build/lib/libkq035.so" socket "$(cat "$db_dir/socket")") \
  >"$out/linux.out" || fail "the Linux module's answers differ from the case table; see $out/linux.out"

say "cases through the Windows DLLs under Wine"
(cd "$win_build/wine-host" && wine ./case_runner.exe kq035.dll tcp "$port") >"$out/wine.out" ||
  fail "the Windows DLLs' answers differ from the case table; see $out/wine.out"

cmp -s "$out/linux.out" "$out/wine.out" ||
  { diff "$out/linux.out" "$out/wine.out" | head -n 40 >&2; fail "the Linux and Windows outputs differ"; }

say "cases of a host without the common-service lookups (Linux) or library (Wine)"
quietly "$out/linux-build.log" cmake --build "$linux_build" --target dll_Castrel_registry_only
(cd "$out" && LD_LIBRARY_PATH="$linux_build/lib/registry-only:$linux_build/lib" \
  "$linux_build/tests/windows/case_runner" "$linux_build/lib/libkq035.so" socket "$(cat "$db_dir/socket")" alone) \
  >"$out/linux-alone.out" || fail "the Linux module's answers without the lookups differ; see $out/linux-alone.out"
alone_host=$win_build/wine-host-alone
rm -rf "$alone_host" && cp -r "$win_build/wine-host" "$alone_host" && rm -f "$alone_host/dll_Castrel.dll"
(cd "$alone_host" && wine ./case_runner.exe kq035.dll tcp "$port" alone) >"$out/wine-alone.out" ||
  fail "the Windows DLL's answers without dll_Castrel.dll differ; see $out/wine-alone.out"
cmp -s "$out/linux-alone.out" "$out/wine-alone.out" ||
  { diff "$out/linux-alone.out" "$out/wine-alone.out" | head -n 40 >&2; fail "the outputs without the lookups differ"; }
say "PASS: $(grep -c '^call ' "$out/wine.out") calls in $(grep -c '^== ' "$out/wine.out") cases, the same bytes on Linux and under Wine"
