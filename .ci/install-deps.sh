#!/usr/bin/env bash
# Installs the Debian packages that building and testing the module need (as root, or via sudo).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/debian_packages.sh"

install_missing_packages build-essential cmake ninja-build pkg-config libmariadb-dev mariadb-server mariadb-client \
  man-db libgtest-dev libcli11-dev libfmt-dev nlohmann-json3-dev libxlsxwriter-dev python3-openpyxl \
  libmicrohttpd-dev libssl-dev zlib1g-dev openssl lintian libreoffice-calc-nogui poppler-utils
# The tool's message catalogs (xgettext, msgfmt) and the locales its tests read them in.
install_missing_packages gettext locales
# The Chinese locale, so that LANG=zh_CN.UTF-8 reads the tool in Chinese on this machine too.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
