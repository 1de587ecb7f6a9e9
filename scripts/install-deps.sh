#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Packages that are already installed are skipped, so a second run is quick.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite qttranslations5-l10n libqt5svg5
  libqrcodegencpp-dev libhunspell-dev hunspell-ru
  libxlsxwriter-dev libminizip-dev
  cups cups-client poppler-utils zbar-tools
  xvfb xauth x11-apps imagemagick xdotool
  fonts-dejavu-core fonts-liberation2 python3-openpyxl sqlite3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
