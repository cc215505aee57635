#!/usr/bin/env bash
# Builds the Windows smoke test (toolchain cmake/mingw-i686.cmake), starts a
# private mariadbd on 127.0.0.1 with a random free port, runs smoke.exe under
# wine and checks its output. Server and wineserver are stopped on exit.
#
# Usage: tests/windows/smoke/run.sh [BUILD_DIR] [DEPS_PREFIX]
#   BUILD_DIR    default build-win/smoke   (relative to the repository root)
#   DEPS_PREFIX  default build-win/deps    (Connector/C from .ci/windows-deps.sh,
#                which is run first when the prefix lacks libmariadb.dll)
set -euo pipefail
trap 'echo "smoke: ERROR: command failed (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_ROOT=$(cd "$HERE/../../.." && pwd)
abs() { case $1 in /*) echo "$1" ;; *) echo "$REPO_ROOT/$1" ;; esac; }
BUILD=$(abs "${1:-build-win/smoke}")
DEPS=$(abs "${2:-build-win/deps}")
LOGS=$BUILD/logs
mkdir -p "$LOGS"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
secs() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
T0=$(now_ms)
say() { printf '[smoke %ss] %s\n' "$(secs $(( $(now_ms) - T0 )))" "$*"; }
fail() { echo "smoke: FAIL: $*" >&2; exit 1; }
run_logged() {  # run_logged LOGNAME cmd...
    local log=$LOGS/$1.log; shift
    "$@" >>"$log" 2>&1 || { echo "smoke: ERROR: '$*' failed; see $log:" >&2; tail -n 30 "$log" >&2; exit 1; }
}

[ -f "$DEPS/bin/libmariadb.dll" ] || "$REPO_ROOT/.ci/windows-deps.sh" "$DEPS"

# ------------------------------------------------------------------ build
say "building"
: >"$LOGS/build.log"
gen=(); command -v ninja >/dev/null && [ ! -f "$BUILD/cmake/Makefile" ] && gen=(-G Ninja)
run_logged build cmake "${gen[@]}" -S "$HERE" -B "$BUILD/cmake" \
    -DCMAKE_TOOLCHAIN_FILE="$REPO_ROOT/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMARIADB_PREFIX="$DEPS"
run_logged build cmake --build "$BUILD/cmake" -j"$(nproc)"
BIN=$BUILD/cmake

# Exports of the DLL must be exactly the .def names, undecorated.
i686-w64-mingw32-objdump -p "$BIN/gbk_export.dll" >"$LOGS/gbk_export.objdump"
got=$(LC_ALL=C sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$LOGS/gbk_export.objdump" |
      LC_ALL=C sed -n 's/^\s*\[ *[0-9]*\] //p' | LC_ALL=C sort)
want=$(LC_ALL=C sed -n 's/^ *"\{0,1\}\([^"=]*\)"\{0,1\}=.*/\1/p' "$BIN/gbk_export.def" | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "gbk_export.dll exports differ from the .def:
$(printf '%s\n' "$got" | iconv -f GBK -t UTF-8)"
say "exports ok: $(printf '%s' "$got" | iconv -f GBK -t UTF-8 | tr '\n' ' ')"

# ------------------------------------------------------------ mariadbd
command -v mariadbd >/dev/null || fail "mariadbd missing (apt-get install mariadb-server)"
RUN=$(mktemp -d "$BUILD/db.XXXXXX")
DB_PID=
cleanup() {
    local rc=$?
    if [ -n "$DB_PID" ] && kill -0 "$DB_PID" 2>/dev/null; then
        kill "$DB_PID" 2>/dev/null || true
        wait "$DB_PID" 2>/dev/null || true
    fi
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$RUN"
    exit $rc
}
trap cleanup EXIT

say "mariadb-install-db"
run_logged server mariadb-install-db --no-defaults --user=root \
    --auth-root-authentication-method=normal --skip-test-db \
    --datadir="$RUN/data"

# Random free port: nothing may answer on it (mariadbd fails loudly if taken).
for _ in $(seq 50); do
    PORT=$(( 20000 + RANDOM % 40000 ))
    (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null || break
done
say "starting mariadbd on 127.0.0.1:$PORT"
mariadbd --no-defaults --user=root --datadir="$RUN/data" --socket="$RUN/s.sock" \
    --pid-file="$RUN/mariadbd.pid" --port="$PORT" --bind-address=127.0.0.1 \
    --log-error="$LOGS/mariadbd.err" --skip-log-bin --innodb-buffer-pool-size=16M \
    >>"$LOGS/server.log" 2>&1 &
DB_PID=$!
for _ in $(seq 300); do
    [ -S "$RUN/s.sock" ] && (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
    kill -0 "$DB_PID" 2>/dev/null || fail "mariadbd exited; see $LOGS/mariadbd.err"
    sleep 0.1
done
[ -S "$RUN/s.sock" ] || fail "mariadbd not ready; see $LOGS/mariadbd.err"
# Accounts: mariadb-install-db --auth-root-authentication-method=normal
# creates root@localhost, root@127.0.0.1, root@::1 and root@<hostname>, all
# with an empty password. A TCP client from 127.0.0.1 is resolved to
# "localhost" and authenticates as root@localhost (root@127.0.0.1 would match
# with --skip-name-resolve). No extra grant is needed.

# ------------------------------------------------------------------ wine
export WINEPREFIX=$BUILD/wineprefix WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating wine prefix $WINEPREFIX"
    run_logged wine wineboot -i
fi
say "running smoke.exe under wine"
# libmariadb.dll and gbk_export.dll sit next to smoke.exe (the exe's own
# folder is searched first by LoadLibraryA).
T1=$(now_ms)
out=$(cd "$BIN" && wine ./smoke.exe "$PORT" 127.0.0.1 root 2>>"$LOGS/wine.log" | tr -d '\r') ||
    fail "smoke.exe failed:
$out"
say "smoke.exe took $(secs $(( $(now_ms) - T1 )))s"
printf '%s\n' "$out" >"$LOGS/smoke.out"
expected="select1=1
charset=gbk
utf8hex=E696B9E6B395
gbk_export=202512
OK"
[ "$out" = "$expected" ] || fail "unexpected output:
$out"
say "PASS"
printf '%s\n' "$out"
