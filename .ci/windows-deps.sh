#!/usr/bin/env bash
# Prepare the 32-bit Windows cross build on Debian 12 (bookworm), as root:
#   * mingw-w64 i686 toolchain (posix threads), wine32 (+ wine), cmake, ninja,
#     dpkg-dev, mariadb-server/-client (private test servers), llvm (llvm-dlltool
#     makes the MSVC import library), clang and lld (a host built as MSVC builds it)
#   * MariaDB Connector/C (libmariadb folder of Debian's "mariadb" source
#     package) cross-built for i686-w64-mingw32 and installed into PREFIX:
#       PREFIX/bin/libmariadb.dll
#       PREFIX/lib/libmariadb.dll.a      (import library)
#       PREFIX/include/mariadb/*.h
#
# Usage: .ci/windows-deps.sh [PREFIX]   (default: <repo>/build-win/deps)
# Idempotent: package installation is skipped when everything is present,
# the connector build is skipped when PREFIX/bin/libmariadb.dll exists.
# Logs go to PREFIX.work/logs/; only a few progress lines are printed.
set -euo pipefail
trap 'echo "windows-deps: ERROR: command failed (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR

REPO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PREFIX=${1:-$REPO_ROOT/build-win/deps}
case $PREFIX in /*) ;; *) PREFIX=$PWD/$PREFIX ;; esac   # relative to the caller's cwd
WORK=$PREFIX.work
LOGS=$WORK/logs
TOOLCHAIN=$REPO_ROOT/cmake/mingw-i686.cmake
mkdir -p "$LOGS"

T0=$(date +%s%N)
say() { local ms=$(( ($(date +%s%N) - T0) / 1000000 )); printf '[windows-deps %4d.%03ds] %s\n' $((ms / 1000)) $((ms % 1000)) "$*"; }
die() { echo "windows-deps: ERROR: $*" >&2; exit 1; }
run_logged() {  # run_logged LOGNAME cmd...
    local log=$LOGS/$1.log; shift
    if ! "$@" >>"$log" 2>&1; then
        echo "windows-deps: ERROR: '$*' failed; last lines of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}
[ "$(id -u)" -eq 0 ] || die "must run as root (apt-get, dpkg --add-architecture)"

# ---------------------------------------------------------------- packages
PKGS=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
      mingw-w64-i686-dev wine wine32:i386 dpkg-dev cmake ninja-build xz-utils
      mariadb-server mariadb-client llvm clang lld)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

SRC_LIST=/etc/apt/sources.list.d/windows-deps-src.sources
need_src=0
if [ ! -f "$PREFIX/bin/libmariadb.dll" ] && [ -z "$(find "$WORK/src/dl" -name 'mariadb_*.dsc' -print -quit 2>/dev/null)" ] &&
   ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # deb-src entries matching the existing deb entries (deb822 file of Debian 12,
    # or a classic sources.list as fallback).
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$SRC_LIST"
    else
        cat >"$SRC_LIST" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    fi
    need_src=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_src -eq 1 ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    say "apt-get update"
    run_logged apt env DEBIAN_FRONTEND=noninteractive apt-get update -q
    if [ ${#missing[@]} -gt 0 ]; then
        say "apt-get install ${missing[*]}"
        run_logged apt env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
            --no-install-recommends "${missing[@]}"
    fi
fi
say "packages ready"

# ------------------------------------------------------- Connector/C build
if [ -f "$PREFIX/bin/libmariadb.dll" ]; then
    say "connector already installed in $PREFIX (delete it to rebuild)"
    exit 0
fi

SRCDIR=$WORK/src
mkdir -p "$SRCDIR"
if [ ! -f "$SRCDIR/libmariadb/CMakeLists.txt" ]; then
    rm -rf "$SRCDIR/libmariadb" "$SRCDIR/debian"; mkdir -p "$SRCDIR/dl"
    if [ -z "$(find "$SRCDIR/dl" -name 'mariadb_*.dsc' -print -quit)" ]; then
        say "apt-get source mariadb/bookworm (download only)"
        (cd "$SRCDIR/dl" && run_logged source apt-get source -q --download-only mariadb/bookworm)
    fi
    orig=$(find "$SRCDIR/dl" -name 'mariadb_*.orig.tar.*' ! -name '*.asc' -print -quit)
    debtar=$(find "$SRCDIR/dl" -name 'mariadb_*.debian.tar.*' -print -quit)
    { [ -n "$orig" ] && [ -n "$debtar" ]; } || die "mariadb source tarballs not found in $SRCDIR/dl"
    # Only the libmariadb folder (Connector/C) of the upstream tarball is used.
    say "extracting libmariadb/ from $(basename "$orig")"
    run_logged source tar -xf "$orig" -C "$SRCDIR" --strip-components=1 \
        --wildcards 'mariadb-*/libmariadb/*'
    # Debian patches touching libmariadb (if any) are applied as well.
    mkdir -p "$SRCDIR/debian"
    run_logged source tar -xf "$debtar" -C "$SRCDIR"
    if [ -f "$SRCDIR/debian/patches/series" ]; then
        while read -r pch _; do
            case $pch in ''|'#'*) continue ;; esac
            if grep -qE '^\+\+\+ [^/]+/libmariadb/' "$SRCDIR/debian/patches/$pch"; then
                echo "applying $pch" >>"$LOGS/source.log"
                run_logged source patch -d "$SRCDIR" -p1 -N -i "$SRCDIR/debian/patches/$pch"
            fi
        done <"$SRCDIR/debian/patches/series"
    fi
fi
# mingw: the variadic mysql_load_plugin() definition must not be STDCALL
# (its declaration in mysql.h has none; stdcall cannot be variadic).
f=$SRCDIR/libmariadb/libmariadb/ma_client_plugin.c.in
sed -i -E '/^struct st_mysql_client_plugin \* STDCALL$/{N;s/ STDCALL\n(mysql_load_plugin\()/\n\1/}' "$f"
grep -A1 -E '^struct st_mysql_client_plugin \*$' "$f" | grep -q '^mysql_load_plugin(' \
    || die "STDCALL patch of mysql_load_plugin did not apply ($f)"

BUILD=$WORK/build
say "configuring Connector/C"
rm -rf "$BUILD"; : >"$LOGS/connector.log"
run_logged connector cmake -G Ninja -S "$SRCDIR/libmariadb" -B "$BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DWITH_SSL=OFF -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
    -DINSTALL_LIBDIR=lib -DINSTALL_PLUGINDIR=lib/plugin -DINSTALL_INCLUDEDIR=include/mariadb
say "building Connector/C"
run_logged connector cmake --build "$BUILD" -j"$(nproc)"
run_logged connector cmake --install "$BUILD"
# Upstream puts the DLL next to its import library and names the latter
# liblibmariadb.dll.a (target "libmariadb" + mingw "lib" prefix). Normalise to
# the usual mingw layout: bin/libmariadb.dll, lib/libmariadb.dll.a (-lmariadb).
mkdir -p "$PREFIX/bin"
mv -f "$PREFIX/lib/libmariadb.dll" "$PREFIX/bin/libmariadb.dll"
mv -f "$PREFIX/lib/liblibmariadb.dll.a" "$PREFIX/lib/libmariadb.dll.a"
[ -f "$PREFIX/bin/libmariadb.dll" ] || die "libmariadb.dll not installed into $PREFIX/bin"
say "connector installed: $PREFIX/bin/libmariadb.dll"
