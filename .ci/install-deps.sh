#!/usr/bin/env bash
# Installs the Debian packages that building and testing the module need (as root, or via sudo).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/debian_packages.sh"

install_missing_packages build-essential cmake ninja-build pkg-config libmariadb-dev mariadb-server mariadb-client \
  man-db libgtest-dev libcli11-dev libfmt-dev nlohmann-json3-dev libxlsxwriter-dev python3-openpyxl \
  libcpp-httplib-dev libssl-dev lintian libreoffice-calc-nogui poppler-utils
# The tool's message catalogs (xgettext, msgfmt) and the locales its tests read them in.
install_missing_packages gettext locales
