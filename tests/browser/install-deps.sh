#!/usr/bin/env bash
# The Debian packages of the browser tests (as root, or via sudo): Chromium, a font with Chinese
# characters for the screenshot, and Node.js with npm where the machine has no node.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../.ci/debian_packages.sh"

packages=(chromium fonts-wqy-microhei)
command -v node > /dev/null || packages+=(nodejs)
command -v npm > /dev/null || packages+=(npm)
install_missing_packages "${packages[@]}"
