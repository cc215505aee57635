#!/usr/bin/env bash
# The Debian packages of the browser tests (as root, or via sudo): Chromium, the font with Chinese
# characters that the page's style names first ("Noto Sans CJK SC"), and Node.js with npm where the
# machine has no node.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../.ci/debian_packages.sh"

packages=(chromium fonts-noto-cjk)
command -v node > /dev/null || packages+=(nodejs)
command -v npm > /dev/null || packages+=(npm)
install_missing_packages "${packages[@]}"
