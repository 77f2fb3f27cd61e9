#!/usr/bin/env bash
# Builds and starts the program. Without a camera attached it starts with one
# simulated colour camera (serial SIM0001); set ARDIX_SIMCAM to choose others,
# or ARDIX_SIMCAM= (empty) for none. Without a display it runs under Xvfb for a
# few seconds and saves a screenshot to build/screenshot.png.
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LUMARO_ROOT/scripts/deps.sh"

lumaro_install_all
lumaro_build_release

export ARDIX_SIMCAM=${ARDIX_SIMCAM-SIM0001}
app="$LUMARO_ROOT/build/release/app/lumaro"

if [ -n "${DISPLAY:-}" ]; then
  exec "$app" "$@"
fi

shot="$LUMARO_ROOT/build/screenshot.png"
seconds=${LUMARO_HEADLESS_SECONDS:-6}
echo "No display found: running the program under Xvfb for $seconds seconds; the screenshot goes to $shot"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" -console "${@:4}" &
  pid=$!
  sleep "$2"
  import -window root "$3" || echo "screenshot failed" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
' _ "$app" "$seconds" "$shot" "$@"
echo "Screenshot: $shot"
