#!/usr/bin/env bash
# Installs the Debian packages that are missing.
#
#   install-deps.sh            what building and running LvZel needs
#   install-deps.sh --xvfb     also a virtual X server (scripts/run.sh without a display)
#   install-deps.sh --test     also the test tools (print server, Xvfb, readers of
#                              PDFs, spreadsheets and QR codes, ...); for scripts/test.sh
#   install-deps.sh --dry-run  say what would be installed and whether it could be;
#                              install nothing
#
# The test tools stay off a clerk's machine: installing "cups" there would
# enable a system print service. Packages already installed are skipped, so a
# second run is quick.
set -euo pipefail

RUNTIME=(
  cmake ninja-build g++ pkg-config python3
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite qttranslations5-l10n libqt5svg5
  libqrcodegencpp-dev libhunspell-dev hunspell-ru
  libxlsxwriter-dev libminizip-dev libsqlite3-dev libexpat1-dev
  fonts-dejavu-core fonts-liberation2
  xdg-utils
)
XVFB=(xvfb xauth)
TEST=(
  cups cups-client poppler-utils zbar-tools
  xvfb xauth x11-apps imagemagick xdotool
  python3-openpyxl sqlite3 desktop-file-utils locales zlib1g-dev
  clang libclang-rt-dev
)

wanted=("${RUNTIME[@]}")
dry_run=0
for arg in "$@"; do
  case "$arg" in
    --test) wanted+=("${TEST[@]}") ;;
    --xvfb) wanted+=("${XVFB[@]}") ;;
    --dry-run) dry_run=1 ;;
    *) echo "install-deps: unknown option $arg (use --test, --xvfb or --dry-run)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" != "install ok installed" ]; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  elif [ ${#missing[@]} -gt 0 ] || [ $dry_run -eq 1 ]; then
    echo "install-deps: installing packages needs root: run this script as root, or install sudo" >&2
    exit 1
  fi
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if [ $dry_run -eq 1 ]; then
  echo "install-deps: would install ${missing[*]}"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
