#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite
# under a virtual X display (the GL and widget tests need one).
# LUMARO_SANITIZE=address|thread runs it in a sanitizer build instead.
# Arguments go to ctest (for example -R canvas).
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LUMARO_ROOT/scripts/deps.sh"

lumaro_install_all
# shellcheck disable=SC2086
lumaro_install_packages $LUMARO_TEST_PACKAGES
lumaro_build_tests "${LUMARO_SANITIZE:-}"

cd "$LUMARO_TEST_BUILD"
lumaro_test_environment
lumaro_xvfb ctest --output-on-failure -j2 "$@"
