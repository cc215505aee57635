#!/usr/bin/env bash
# Builds the Debian packages libkq035-2, libkq035-dev and kq035 (<name>_<version>_amd64.deb), as a
# Debian package build does: prefix /usr, Debian's compiler and linker flags (all hardening), no
# tests. Prints the packages' paths, one a line.
#
# Usage: packaging/build-deb.sh [BUILD_DIR]   (default: build-deb in the source folder)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$repo/build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
log=$dir.log
{
  cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DKQ_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" &&
    cmake --build "$dir" -j "$(nproc)" &&
    (cd "$dir" && cpack -G DEB)
} >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "build-deb: failed; see $log" >&2; exit 1; }
ls "$dir"/*_amd64.deb
