#!/usr/bin/env bash
# The module as others get it, each against a real test server, each answer compared with the
# build tree's (build/bin/kq035 on the same database):
#   1. installed with `cmake --install` into a scratch prefix, then this folder's host project
#      built against it with find_package (a host that loads the module, one that links it; versions
#      1.0 and 3.0 refused), and score_employee.c built a second time with pkg-config only;
#   2. the Debian package, lintian-checked, installed with dpkg -i, run from PATH (kq035 --version,
#      kq035 version, kq035 score), its files listed by dpkg -L all in the Debian layout, purged;
#   3. the Windows archive, unpacked, and a MinGW-w64 C host built from it alone, run under Wine
#      against the server over 127.0.0.1.
# Needs ./test.sh's build/ and tests/windows/run.sh's build-win/ (both are built here if stale).
#
# Usage (as root, from anywhere): bash tests/consumer/run.sh
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$repo/build
win_build=$repo/build-win
work=$repo/build-consumer
tool=$build/bin/kq035
source "$repo/tests/support/script_helpers.sh" consumer

# same WHAT EXPECTED ACTUAL: the two texts are equal.
same() { [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

export WINEPREFIX=$win_build/wineprefix WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
db_dir=$work/testdb
cleanup() {
  installed kq035 && dpkg --purge kq035 >/dev/null 2>&1 || true
  [ -x "$build/bin/kq035-test-server" ] && "$build/bin/kq035-test-server" stop "$db_dir" || true
  [ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT
rm -rf "$work" && mkdir -p "$work"
log=$work/steps.log

say "build tree (build)"
[ -f "$build/CMakeCache.txt" ] || quietly "$log" cmake -S "$repo" -B "$build" -G Ninja
quietly "$log" cmake --build "$build"

port=$(free_port)
say "test server on a Unix socket and 127.0.0.1:$port, demo database"
"$build/bin/kq035-test-server" start "$db_dir" --port "$port"
socket=$(cat "$db_dir/socket")
server=(--socket "$socket" --user root --database kq_consumer)
quietly "$log" "$tool" demo "${server[@]}" --employees 4 --months 1
employee=E0001
expected=$("$tool" score "$employee" --month 2007-01 "${server[@]}")
version_text=$("$tool" version "${server[@]}")
[ -n "$expected" ] || fail "the build tree's module gave no score"

say "cmake --install into a scratch prefix"
prefix=$work/prefix
quietly "$log" cmake --install "$build" --prefix "$prefix"

say "host project with find_package"
quietly "$log" cmake -S "$repo/tests/consumer" -B "$work/cmake-host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
quietly "$log" cmake --build "$work/cmake-host"
same "find_package host's score of $employee" "$expected" \
  "$("$work/cmake-host/score_employee" "$socket" kq_consumer "$employee" 2007-01-01 2007-01-31 | iconv -f GBK -t UTF-8)"
same "find_package host's version text (linked)" "$version_text" \
  "$("$work/cmake-host/version_linked" | iconv -f GBK -t UTF-8)"

for wanted in 1.0 3.0; do
  cmake -S "$repo/tests/consumer" -B "$work/cmake-host-$wanted" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DKQ035_WANTED="$wanted" >"$work/cmake-host-$wanted.log" 2>&1 &&
    fail "find_package(kq035 $wanted) accepted the installed version"
  grep -q 'kq035Config.cmake, version: ' "$work/cmake-host-$wanted.log" ||
    fail "find_package(kq035 $wanted) failed otherwise; see $work/cmake-host-$wanted.log"
done

say "host with pkg-config only"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
module=$(pkg-config --variable=module kq035)
services=$(pkg-config --variable=hostlibdir kq035)/dll_Castrel.so
# shellcheck disable=SC2046  # the flags are words
cc -std=c11 -Wall -Wextra -o "$work/pkg-config-host" "$repo/tests/consumer/score_employee.c" \
  -DKQ035_MODULE="\"$module\"" -DKQ035_COMMON_SERVICES="\"$services\"" \
  $(pkg-config --cflags kq035 libmariadb) $(pkg-config --libs libmariadb) -ldl 2>>"$log" || fail "pkg-config build; see $log"
same "pkg-config host's score of $employee" "$expected" \
  "$("$work/pkg-config-host" "$socket" kq_consumer "$employee" 2007-01-01 2007-01-31 | iconv -f GBK -t UTF-8)"
unset PKG_CONFIG_PATH

say "Debian package"
deb=$(bash "$repo/packaging/build-deb.sh" "$work/deb")
if ! command -v lintian >/dev/null; then
  quietly "$log" apt-get update -qq
  quietly "$log" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian
fi
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libmariadb3' <<<"$depends" && grep -q 'libc6' <<<"$depends" || fail "Depends is '$depends'"
same "Recommends" mariadb-server "$(dpkg-deb -f "$deb" Recommends)"
installed kq035 && fail "a kq035 package is already installed on this machine"
quietly "$log" dpkg -i "$deb"
same "kq035 on PATH" /usr/bin/kq035 "$(command -v kq035)"
same "kq035 --version" "kq035 $(dpkg-deb -f "$deb" Version)" "$(kq035 --version)"
same "installed kq035 version" "$version_text" "$(kq035 version "${server[@]}")"
same "installed kq035 score $employee" "$expected" "$(kq035 score "$employee" --month 2007-01 "${server[@]}")"
outside=$(dpkg -L kq035 | grep -vxE '/\.|/usr|/usr/(bin|include|lib|share|share/doc|share/man|share/man/man1|share/lintian|share/lintian/overrides)' |
  grep -vE '^/usr/(bin/kq035|include/kq035\.h|lib/x86_64-linux-gnu(/.*)?|share/doc/kq035(/.*)?|share/man/man1/kq035\.1\.gz|share/lintian/overrides/kq035)$' || true)
[ -z "$outside" ] || fail "files outside the Debian layout: $outside"
quietly "$log" dpkg --purge kq035
[ ! -e /usr/bin/kq035 ] || fail "/usr/bin/kq035 left after dpkg --purge"

say "Windows archive (build-win)"
quietly "$log" "$repo/.ci/windows-deps.sh" "$win_build/deps"
[ -f "$win_build/CMakeCache.txt" ] || quietly "$log" cmake -S "$repo" -B "$win_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DKQ_WIN_DEPS="$win_build/deps"
quietly "$log" cmake --build "$win_build"
(cd "$win_build" && quietly "$log" cpack -G ZIP)
zip_file=$(ls "$win_build"/kq035-*-win32.zip)
mkdir -p "$work/win" && (cd "$work/win" && quietly "$log" cmake -E tar xf "$zip_file")
archive=$work/win/$(basename "$zip_file" .zip)
for file in kq035.dll kq035.h kq035.def libkq035.dll.a INTEGRATION.txt host-stand-ins/dll_Halvorn.dll \
            host-stand-ins/dll_Castrel.dll; do
  [ -f "$archive/$file" ] || fail "$(basename "$zip_file") has no $file"
done

say "MinGW-w64 host from the archive, under Wine over 127.0.0.1:$port"
host=$work/win/host
mkdir -p "$host"
# The client library's header declares its functions __stdcall and its DLL exports them
# undecorated: the host links the DLL itself, with ld's stdcall fix-up.
quietly "$log" i686-w64-mingw32-gcc -std=c11 -Wall -Wextra -o "$host/score_employee.exe" \
  "$repo/tests/consumer/score_employee_win32.c" -I"$archive" -I"$win_build/deps/include/mariadb" \
  "$archive/libkq035.dll.a" "$win_build/deps/bin/libmariadb.dll" -Wl,--enable-stdcall-fixup
cp "$archive/kq035.dll" "$archive"/host-stand-ins/*.dll "$win_build/deps/bin/libmariadb.dll" "$host/"
[ -f "$WINEPREFIX/system.reg" ] || quietly "$log" wineboot -i
same "Windows host's score of $employee" "$expected" \
  "$(cd "$host" && wine ./score_employee.exe 127.0.0.1 "$port" kq_consumer "$employee" 2007-01-01 2007-01-31 |
    tr -d '\r' | iconv -f GBK -t UTF-8)"

say "PASS: $employee scores $expected in the build tree, through find_package, pkg-config, the .deb and the Windows archive"
