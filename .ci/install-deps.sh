#!/usr/bin/env bash
# Installs the Debian packages that building and testing the module need (as root, or via sudo).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libmariadb-dev mariadb-server mariadb-client man-db
          libgtest-dev libcli11-dev libfmt-dev nlohmann-json3-dev libxlsxwriter-dev python3-openpyxl
          libcpp-httplib-dev libssl-dev)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
