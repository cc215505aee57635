#!/usr/bin/env bash
# The module as others get it, each against a real test server, each answer compared with the
# build tree's (build/bin/kq035 on the same database). The example hosts are built in empty
# folders from their files alone and run without LD_LIBRARY_PATH:
#   1. installed with `cmake --install` into a scratch prefix (every file in one of the packages'
#      components, no lintian overrides, pkg-config paths plain), then this folder's host project
#      built against it with find_package (a host that loads the module and the common-service
#      library, one that links both; versions 1.0 and 3.0 refused), and both hosts built a second
#      time with pkg-config and cc;
#   2. the Debian packages libkq035-2, libkq035-dev and kq035: lintian-checked, their dependencies
#      read, installed on a machine without them, then purged, then installed over the previous
#      release's single kq035 package (built from its commit); each time the tool run from PATH,
#      every file in the Debian layout, the hosts built as in 1, and nothing left after the purge;
#   3. the Windows archive, unpacked: the Connector/C named, its example host built with MinGW-w64
#      and, as MSVC builds it, with clang and lld against kq035.lib, both run under Wine against
#      the server over 127.0.0.1.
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

# The previous release, whose single kq035 package the split packages upgrade.
previous_release=fd91815
previous_version=2.0.0

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

export WINEPREFIX=$win_build/wineprefix WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
db_dir=$work/testdb
cleanup() {
  local package
  for package in kq035 libkq035-dev libkq035-2; do
    installed "$package" && dpkg --purge "$package" >/dev/null 2>&1 || true
  done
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

# The example hosts' files as the installation in $examples holds them, copied into an empty folder.
host_sources() {
  mkdir -p "$1" && cp "$examples"/{CMakeLists.txt,score_employee.c,linked_host.c} "$1/"
}

# check_hosts LABEL FOLDER: the hosts built in FOLDER answer as the build tree does, without
# LD_LIBRARY_PATH.
check_hosts() {
  same "$1: score_employee's score of $employee" "$expected" \
    "$(env -u LD_LIBRARY_PATH "$2/score_employee" "$socket" kq_consumer "$employee" 2007-01-01 2007-01-31 | iconv -f GBK -t UTF-8)"
  same "$1: linked_host's version text and registry" "$version_text"$'\n'"registry ok" \
    "$(env -u LD_LIBRARY_PATH "$2/linked_host" | iconv -f GBK -t UTF-8)"
}

# cmake_hosts LABEL FOLDER [CMAKE_ARGUMENT...]: the host project built with find_package.
cmake_hosts() {
  local label=$1 folder=$2
  shift 2
  host_sources "$folder/src"
  quietly "$log" cmake -S "$folder/src" -B "$folder/build" -G Ninja "$@"
  quietly "$log" cmake --build "$folder/build"
  check_hosts "$label (find_package)" "$folder/build"
}

# pkg_config_hosts LABEL FOLDER [LINKER_FLAG...]: the hosts built with pkg-config and cc alone, as
# the README builds them.
pkg_config_hosts() {
  local label=$1 folder=$2
  shift 2
  host_sources "$folder"
  # shellcheck disable=SC2046  # the flags are words
  (cd "$folder" &&
    cc -o score_employee score_employee.c $(pkg-config --cflags --libs kq035_common_service) -ldl "$@" &&
    cc -o linked_host linked_host.c $(pkg-config --cflags --libs kq035 kq035_common_service) "$@") \
    >>"$log" 2>&1 || fail "$label: the pkg-config build; see $log"
  check_hosts "$label (pkg-config)" "$folder"
}

say "cmake --install into a scratch prefix"
prefix=$work/prefix
quietly "$log" cmake --install "$build" --prefix "$prefix"
[ ! -e "$prefix/share/lintian" ] || fail "cmake --install installed lintian overrides"
# Every installed file belongs to one of the packages' components.
for component in libraries development tool; do
  quietly "$log" cmake --install "$build" --prefix "$work/components" --component "$component"
done
unpackaged=$(comm -23 <(cd "$prefix" && find . | sort) <(cd "$work/components" && find . | sort))
[ -z "$unpackaged" ] || fail "installed, but in none of the packages' components: $unpackaged"

say "hosts against the prefix: find_package, pkg-config"
examples=$prefix/share/doc/libkq035-dev/examples
cmake_hosts prefix "$work/prefix-cmake" -DCMAKE_PREFIX_PATH="$prefix"
for wanted in 1.0 3.0; do
  cmake -S "$work/prefix-cmake/src" -B "$work/prefix-cmake-$wanted" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DKQ035_WANTED="$wanted" >"$work/prefix-cmake-$wanted.log" 2>&1 &&
    fail "find_package(kq035 $wanted) accepted the installed version"
  grep -q 'kq035Config.cmake, version: ' "$work/prefix-cmake-$wanted.log" ||
    fail "find_package(kq035 $wanted) failed otherwise; see $work/prefix-cmake-$wanted.log"
done
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
for variable in prefix libdir includedir module hostlibdir; do
  path=$(pkg-config --variable="$variable" kq035)
  [ "$(realpath -ms "$path")" = "$path" ] || fail "kq035.pc's $variable is not a plain path: $path"
done
same "kq035_common_service.pc's library" "$prefix/lib/libkq035_common_service.so.2" \
  "$(pkg-config --variable=library kq035_common_service)"
pkg_config_hosts prefix "$work/prefix-pkg-config" -Wl,-rpath,"$(pkg-config --variable=libdir kq035)"
unset PKG_CONFIG_PATH

say "Debian packages, and the previous release's package for the upgrade"
previous_debs=$repo/build-previous/debs
# A shallow clone may lack the previous release: it is fetched from the clone's origin, and where
# that fails too the upgrade is reported as not tested rather than failing the run.
has_previous_release() { git -C "$repo" cat-file -e "$previous_release^{commit}" 2>/dev/null; }
has_previous_release || git -C "$repo" fetch -q origin "$previous_release" >/dev/null 2>&1 || true
if ! compgen -G "$previous_debs/kq035_${previous_version}_amd64.deb" >/dev/null && has_previous_release; then
  rm -rf "$repo/build-previous" && mkdir -p "$repo/build-previous/src"
  git -C "$repo" archive "$previous_release" | tar -x -C "$repo/build-previous/src"
  quietly "$log" bash "$repo/build-previous/src/packaging/build-deb.sh" "$previous_debs"
fi
deb_list=$(bash "$repo/packaging/build-deb.sh" "$work/deb") || fail "packaging/build-deb.sh"
mapfile -t debs <<<"$deb_list"
version=$(dpkg-deb -f "${debs[0]}" Version)
deb_of() { echo "$work/deb/$1_${version}_amd64.deb"; }
for package in libkq035-2 libkq035-dev kq035; do [ -f "$(deb_of $package)" ] || fail "no $package package"; done
if ! command -v lintian >/dev/null; then
  quietly "$log" apt-get update -qq
  quietly "$log" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian
fi
lintian --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian"; }

# depends PACKAGE FIELD PATTERN: the field of the package's control file matches the pattern.
depends() {
  local value
  value=$(dpkg-deb -f "$(deb_of "$1")" "$2")
  grep -qE "$3" <<<"$value" || fail "$1's $2 is '$value', expected to match '$3'"
}
depends libkq035-2 Depends '(^|, )libc6 .*libmariadb3'
depends libkq035-2 Breaks "^kq035 \\(<< $version~\\)$"
depends libkq035-2 Replaces "^kq035 \\(<< $version~\\)$"
depends libkq035-dev Depends "^libkq035-2 \\(= $version\\), libmariadb-dev$"
depends libkq035-dev Replaces "^kq035 \\(<< $version~\\)$"
depends kq035 Depends "^libkq035-2 \\(= $version\\), .*libmariadb3"
depends kq035 Recommends '^mariadb-server$'

for package in libkq035-2 libkq035-dev kq035; do
  installed "$package" && fail "a $package package is already installed on this machine"
done
apt_install() { quietly "$log" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"; }

# check_installed LABEL: the installed packages' tool, files and hosts.
check_installed() {
  same "$1: kq035 on PATH" /usr/bin/kq035 "$(command -v kq035)"
  same "$1: kq035 --version" "kq035 $version" "$(kq035 --version)"
  same "$1: installed kq035 version" "$version_text" "$(kq035 version "${server[@]}")"
  same "$1: installed kq035 score $employee" "$expected" "$(kq035 score "$employee" --month 2007-01 "${server[@]}")"
  same "$1: man kq035 under a Chinese locale" /usr/share/man/zh_CN/man1/kq035.1.gz "$(LANG=zh_CN.UTF-8 man -w kq035)"
  same "$1: man 3 kq035 under a Chinese locale" /usr/share/man/zh_CN/man3/kq035.3.gz "$(LANG=zh_CN.UTF-8 man -w 3 kq035)"
  local outside
  outside=$(dpkg -L libkq035-2 libkq035-dev kq035 | sort -u |
    grep -vxE '/\.|/usr|/usr/(bin|include|lib|lib/x86_64-linux-gnu|lib/x86_64-linux-gnu/cmake|share|share/doc|share/man|share/man/man[13]|share/man/zh_CN|share/man/zh_CN/man[13]|share/lintian|share/lintian/overrides|share/locale(/[^/]+(/LC_MESSAGES)?)?)' |
    grep -vE '^/usr/(bin/kq035|include/kq035(_common_service)?\.h|lib/x86_64-linux-gnu/(libkq035(_common_service)?\.so(\.2(\.[0-9.]+)?)?|kq035(/dll_(Halvorn|Castrel)\.so)?|cmake/kq035(/.*)?|pkgconfig(/kq035(_common_service)?\.pc)?)|share/doc/(libkq035-2|libkq035-dev|kq035)(/.*)?|share/kq035(/schema\.sql)?|share/locale/[^/]+/LC_MESSAGES/kq035\.mo|share/man/man1/kq035\.1\.gz|share/man/zh_CN/man1/kq035\.1\.gz|share/man/zh_CN/man3/kq035\.3\.gz|share/man/man3/kq035\.3\.gz|share/lintian/overrides/libkq035-2)$' || true)
  [ -z "$outside" ] || fail "$1: files outside the Debian layout: $outside"
  cmake_hosts "$1" "$work/$1-cmake"
  pkg_config_hosts "$1" "$work/$1-pkg-config"
}

# purge_all LABEL: the three packages purged leave none of their files behind.
purge_all() {
  quietly "$log" dpkg --purge kq035 libkq035-dev libkq035-2
  local left
  left=$(ls -d /usr/bin/kq035 /usr/include/kq035* /usr/lib/x86_64-linux-gnu/libkq035* /usr/lib/x86_64-linux-gnu/kq035 \
    /usr/lib/x86_64-linux-gnu/cmake/kq035 /usr/share/kq035 /usr/share/doc/kq035 /usr/share/doc/libkq035-* 2>/dev/null || true)
  [ -z "$left" ] || fail "$1: left after dpkg --purge: $left"
}

examples=/usr/share/doc/libkq035-dev/examples
say "Debian packages installed on a machine without them"
apt_install "$(deb_of libkq035-2)" "$(deb_of libkq035-dev)" "$(deb_of kq035)"
check_installed fresh
purge_all fresh

if compgen -G "$previous_debs/kq035_${previous_version}_amd64.deb" >/dev/null; then
  say "upgrade from the $previous_version package"
  quietly "$log" dpkg -i "$previous_debs/kq035_${previous_version}_amd64.deb"
  same "previous kq035 --version" "kq035 $previous_version" "$(kq035 --version)"
  apt_install "$(deb_of libkq035-2)" "$(deb_of libkq035-dev)" "$(deb_of kq035)"
  check_installed upgraded
  purge_all upgraded
else
  say "upgrade from the $previous_version package NOT TESTED: commit $previous_release is not in this clone"
fi

say "Windows archive (build-win)"
quietly "$log" "$repo/.ci/windows-deps.sh" "$win_build/deps"
quietly "$log" cmake -S "$repo" -B "$win_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DKQ_WIN_DEPS="$win_build/deps"
quietly "$log" cmake --build "$win_build"
rm -f "$win_build"/kq035-*-win32.zip
(cd "$win_build" && quietly "$log" cpack -G ZIP)
zip_file=$(ls "$win_build"/kq035-*-win32.zip)
mkdir -p "$work/win" && (cd "$work/win" && quietly "$log" cmake -E tar xf "$zip_file")
archive=$work/win/$(basename "$zip_file" .zip)
for file in kq035.dll kq035.h kq035.def libkq035.dll.a kq035.lib INTEGRATION.txt example/score_employee.c \
            host-stand-ins/dll_Halvorn.dll host-stand-ins/dll_Castrel.dll; do
  [ -f "$archive/$file" ] || fail "$(basename "$zip_file") has no $file"
done
connector_version=$(sed -nE 's/^#define MARIADB_PACKAGE_VERSION "(.*)"$/\1/p' "$win_build/deps/include/mariadb/mariadb_version.h")
grep -qF "MariaDB Connector/C $connector_version (32-bit" "$archive/INTEGRATION.txt" ||
  fail "INTEGRATION.txt does not name the Connector/C $connector_version that the DLLs are built with"

# The connector as an integrator has it: its DLL and headers, and for MSVC its import library
# libmariadb.lib, made here for the functions that the example calls (a __stdcall client library
# exporting undecorated names).
connector=$work/win/connector
mkdir -p "$connector" && cp -r "$win_build/deps/include/mariadb" "$connector/include"
cp "$win_build/deps/bin/libmariadb.dll" "$connector/"
printf 'LIBRARY libmariadb.dll\nEXPORTS\n%s\n' mysql_init@4 mysql_options@12 mysql_real_connect@32 mysql_error@4 \
  mysql_close@4 >"$connector/libmariadb.def"
quietly "$log" llvm-dlltool -m i386 -k -d "$connector/libmariadb.def" -l "$connector/libmariadb.lib"
[ -f "$WINEPREFIX/system.reg" ] || quietly "$log" wineboot -i

# windows_host LABEL FOLDER: the host built into FOLDER, beside the DLLs it needs, scores under Wine
# over 127.0.0.1 as the build tree does.
windows_host() {
  cp "$archive/kq035.dll" "$archive"/host-stand-ins/*.dll "$connector/libmariadb.dll" "$2/"
  same "$1 host's score of $employee" "$expected" \
    "$(cd "$2" && wine ./score_employee.exe 127.0.0.1 "$port" kq_consumer "$employee" 2007-01-01 2007-01-31 |
      tr -d '\r' | iconv -f GBK -t UTF-8)"
}

say "MinGW-w64 host from the archive, under Wine over 127.0.0.1:$port"
mingw_host=$work/win/mingw-host
mkdir -p "$mingw_host"
# The build line of INTEGRATION.txt, INCLUDE being the connector's include folder.
(cd "$archive" && i686-w64-mingw32-gcc -o "$mingw_host/score_employee.exe" example/score_employee.c -I. \
  -I"$connector/include" libkq035.dll.a "$connector/libmariadb.dll" -Wl,--enable-stdcall-fixup) >>"$log" 2>&1 ||
  fail "the MinGW-w64 build line of INTEGRATION.txt; see $log"
windows_host MinGW-w64 "$mingw_host"

# What INTEGRATION.txt says the scoring routine answers without the common-service library is what
# it answers.
stated=$(sed -nE 's/^ *外部接口_统计考勤分数 answers "(.*)"$/\1/p' "$archive/INTEGRATION.txt")
without_common=$work/win/without-common-service
mkdir -p "$without_common" && cp "$mingw_host/score_employee.exe" "$archive/kq035.dll" \
  "$archive/host-stand-ins/dll_Halvorn.dll" "$connector/libmariadb.dll" "$without_common/"
same "the answer without dll_Castrel.dll that INTEGRATION.txt states" "$stated" \
  "$(cd "$without_common" && wine ./score_employee.exe 127.0.0.1 "$port" kq_consumer "$employee" 2007-01-01 2007-01-31 |
    tr -d '\r' | iconv -f GBK -t UTF-8)"

say "MSVC-style host (clang, lld, kq035.lib) from the archive, under Wine"
msvc_host=$work/win/msvc-host
mkdir -p "$msvc_host"
# Compiled as MSVC compiles it (its symbols _kq_score@28, _mysql_init@4), with MinGW-w64's C
# headers and runtime in place of MSVC's, which Debian lacks: the defines let those headers read
# under the MSVC target, and _fltused is the one symbol of MSVC's runtime that the object needs.
(cd "$archive" && clang --target=i686-pc-windows-msvc -D__GNUC__=12 -D__GNUC_MINOR__=0 -D_ALLOCA_S_MARKER_SIZE=8 \
  -isystem /usr/share/mingw-w64/include -I. -I"$connector/include" -c example/score_employee.c \
  -o "$msvc_host/score_employee.obj") >>"$log" 2>&1 || fail "compiling the example as MSVC does; see $log"
llvm-nm "$msvc_host/score_employee.obj" | grep -q ' U _kq_score@28$' || fail "the MSVC-style object does not call _kq_score@28"
echo 'int _fltused = 0x9875;' >"$msvc_host/msvc_runtime.c"
mingw_libraries=$(dirname "$(i686-w64-mingw32-gcc-posix -print-libgcc-file-name)")
(cd "$msvc_host" && clang --target=i686-w64-mingw32 -c msvc_runtime.c -o msvc_runtime.o &&
  clang --target=i686-w64-mingw32 -fuse-ld=lld -L"$mingw_libraries" -o score_employee.exe score_employee.obj \
    msvc_runtime.o "$archive/kq035.lib" "$connector/libmariadb.lib") >>"$log" 2>&1 ||
  fail "linking the MSVC-style host with lld against kq035.lib; see $log"
windows_host MSVC-style "$msvc_host"

say "PASS: $employee scores $expected in the build tree, through find_package and pkg-config (prefix and .deb), the upgraded .deb and the Windows archive (MinGW-w64 and MSVC-style hosts)"
