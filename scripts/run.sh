#!/usr/bin/env bash
# Installs what is missing, builds and starts LvZel. Without a display it
# runs the program under xvfb-run and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LV_BUILD_DIR:-$root/build}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh" LvZel
  exec "$build/bin/LvZel"
fi
bash "$root/scripts/install-deps.sh" --xvfb
bash "$root/scripts/build.sh" LvZel
echo "run: no display available, starting LvZel under xvfb-run (a virtual X server);" \
     "end it with Ctrl+C or the program's Exit"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/LvZel"
