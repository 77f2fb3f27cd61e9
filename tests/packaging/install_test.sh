#!/usr/bin/env bash
# cmake --install into a temporary prefix, then: every file where it belongs,
# the programs loading their libraries from the prefix (not the build tree),
# a launcher that desktop-file-validate accepts and whose program and icon
# were installed, and the installed lumaro-cli finding a simulated camera.
# usage: install_test.sh BUILD_DIR VERSION [with-cli-manpage]
set -euo pipefail
build=$1 version=$2 manpage=${3:-}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

files=(bin/lumaro bin/lumaro-cli lib/udev/rules.d/70-ardix-camera.rules share/applications/ardix-lumaro.desktop
  share/man/man1/lumaro.1.gz share/doc/lumaro/copyright share/doc/lumaro/changelog.gz)
[ -n "$manpage" ] && files+=(share/man/man1/lumaro-cli.1.gz)
for f in "${files[@]}"; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done

for program in lumaro lumaro-cli; do
  libs=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/$program")
  if grep "not found" <<<"$libs"; then fail "$program misses libraries"; fi
  ours=$(grep -c "liblumaro_" <<<"$libs" || true)
  [ "$ours" -gt 0 ] || fail "$program links none of the subsystem libraries?"
  while read -r _ _ path _; do
    [ "$(dirname "$(realpath "$path")")" = "$(realpath "$prefix/lib/lumaro")" ] ||
      fail "$program loads $path, not the one in $prefix/lib/lumaro"
  done < <(grep "liblumaro_" <<<"$libs")
done

launcher=$prefix/share/applications/ardix-lumaro.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$launcher" || fail "desktop-file-validate refuses the launcher"
else
  fail "desktop-file-validate is missing (scripts/test.sh installs desktop-file-utils)"
fi
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$launcher")
icon=$(sed -n 's/^Icon=//p' "$launcher")
[ -x "$prefix/bin/$exec_name" ] || fail "the launcher starts \"$exec_name\", which is not in bin/"
for size in 16x16 32x32 48x48 256x256; do
  [ -s "$prefix/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon \"$icon\" in the hicolor theme"
done

if [ -n "$manpage" ]; then
  page=$(gzip -dc "$prefix/share/man/man1/lumaro-cli.1.gz")
  grep -q "lumaro-cli $version" <<<"$page" || fail "the manual page does not carry version $version"
  for command in cameras stream regs eeprom record takes verify export; do
    grep -q "^$command\b" <<<"$page" || fail "the manual page does not describe \"$command\""
  done
fi

# The installed tool, with its own HOME for the simulated camera's files.
home=$prefix/home
mkdir -p "$home"
out=$("$prefix/bin/lumaro-cli" --version) || fail "lumaro-cli --version failed"
[ "$out" = "lumaro-cli $version" ] || fail "lumaro-cli --version printed \"$out\""
out=$(env -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  ARDIX_SIMCAM=SIM0001 "$prefix/bin/lumaro-cli" cameras) || fail "lumaro-cli cameras failed"
[ "$out" = $'vexa5u3mt9v022:SIM0001\ncameras=1' ] || fail "lumaro-cli cameras printed \"$out\""
# A take recorded and exported as PNG: the image codecs, loaded on first use,
# come from the prefix too.
run() {
  env -u LD_LIBRARY_PATH HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_DOCUMENTS_DIR="$home/Documents" ARDIX_SIMCAM=SIM0001 "$prefix/bin/lumaro-cli" "$@"
}
# Status 3: the take was recorded, but a busy machine made the simulated
# camera miss a few captures.
status=0
run record vexa5u3mt9v022:SIM0001 --seconds 0.5 --take Installed >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "lumaro-cli record failed (status $status)"
out=$(run export Installed --format PNG --out "$home/exports" 2>&1) || fail "lumaro-cli export failed: $out"
pngs=$(find "$home/exports" -name '*.png' -size +1k | wc -l)
[ "$pngs" -gt 0 ] || fail "lumaro-cli export wrote no PNG: $out"

[ "$failures" -eq 0 ] && echo "installed into $prefix and ran from there: all checks passed"
exit $((failures > 0))
