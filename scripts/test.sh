#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite
# under a virtual X display (the GL and widget tests need one).
# LUMARO_SANITIZE=address|thread runs it in a sanitizer build instead.
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LUMARO_ROOT/scripts/deps.sh"

lumaro_install_all
sanitize=${LUMARO_SANITIZE:-}
dir="$LUMARO_ROOT/build/test${sanitize:+-$sanitize}"
lumaro_build "$dir" RelWithDebInfo -DLUMARO_SANITIZE="$sanitize"

cd "$dir"
# Each test has its own HOME; no simulated camera unless a test plugs one in.
unset ARDIX_SIMCAM ARDIX_SIMCAM_SCENE
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
# Full stacks on allocation so that the leak suppressions can match system libraries.
export ASAN_OPTIONS="fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$LUMARO_ROOT/scripts/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$LUMARO_ROOT/scripts/tsan.supp"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 "$@"
