#!/usr/bin/env bash
# Builds the Debian package build/lumaro_<version>_<arch>.deb from the release
# build (the same one run.sh makes), its dependencies computed by
# dpkg-shlibdeps, and checks it with lintian: an error fails the script,
# warnings are printed.
#   apt-get install ./build/lumaro_*.deb
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LUMARO_ROOT/scripts/deps.sh"

lumaro_install_all
# shellcheck disable=SC2086
lumaro_install_packages $LUMARO_PACKAGE_PACKAGES
lumaro_build_release

release="$LUMARO_ROOT/build/release"
rm -f "$release"/lumaro_*.deb "$LUMARO_ROOT"/build/lumaro_*.deb
(cd "$release" && cpack -G DEB >cpack.log) || { cat "$release/cpack.log" >&2; exit 1; }
deb=$(cd "$release" && ls lumaro_*.deb)
mv "$release/$deb" "$LUMARO_ROOT/build/$deb"
echo "Package: build/$deb"
dpkg-deb --field "$LUMARO_ROOT/build/$deb" Package Version Architecture Depends

echo "lintian:"
lintian --fail-on error "$LUMARO_ROOT/build/$deb" || { echo "error: lintian reports errors" >&2; exit 1; }
