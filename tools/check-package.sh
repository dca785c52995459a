#!/bin/sh
# Checks that Wrenlix installs like a desktop program, from a normal build
# (default: build/):
#  - `cmake --install` into a temporary prefix puts every file in place, and
#    the desktop entry and AppStream data validate;
#  - `cpack -G DEB` makes the package; its contents, extracted into a
#    temporary root (never installed on this system), run: wrenlix-cli
#    --version, and wrenlix under Xvfb in Chinese ("language" 44), which
#    needs the installed catalogs; lintian reports no errors.
# Prints the package's size, dependencies and lintian's remaining tags.
set -e
cd "$(dirname "$0")/.."
BUILD=${1:-build}
APP_ID=org.wrenlix.Wrenlix
VERSION=$(sed -n 's/^#define WRENLIX_VERSION "\(.*\)"$/\1/p' "$BUILD/layers/generated/util/Version.h")
cmake --build "$BUILD" --target wrenlix wrenlix-cli wrenlix_translations wrenlix_install_files
work=$(mktemp -d "${TMPDIR:-/tmp}/wrenlix-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

echo "-- install into a prefix"
prefix="$work/prefix"
cmake --install "$BUILD" --prefix "$prefix" > "$work/install.log"
for file in bin/wrenlix bin/wrenlix-cli \
    share/wrenlix/lang/zh_CN/wrn.mo share/wrenlix/lang/en/wrn.mo \
    share/applications/$APP_ID.desktop share/metainfo/$APP_ID.metainfo.xml \
    share/man/man1/wrenlix.1.gz share/man/man1/wrenlix-cli.1.gz \
    share/doc/wrenlix/copyright share/doc/wrenlix/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x$size/apps/$APP_ID.png"
  [ -f "$icon" ] || fail "not installed: $icon"
  file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "not a $size pixel PNG: $icon"
done
desktop-file-validate "$prefix/share/applications/$APP_ID.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$APP_ID.metainfo.xml"
for page in wrenlix wrenlix-cli; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null \
    | grep . && fail "manual page $page has warnings"
done

echo "-- Debian package"
rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB) > "$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$BUILD"/package/wrenlix_"$VERSION"_*.deb)
root="$work/root"
dpkg-deb -x "$deb" "$root"

out=$("$root/usr/bin/wrenlix-cli" --version)
[ "$out" = "wrenlix-cli $VERSION" ] || fail "wrenlix-cli --version printed: $out"
out=$("$root/usr/bin/wrenlix" --version)
[ "$out" = "wrenlix $VERSION" ] || fail "wrenlix --version printed: $out"

# The window in Chinese, with a data folder of its own, started from a
# folder without catalogs: they can only come from the extracted
# usr/share/wrenlix.
(cd "$work" && WRENLIX_REPORT_STARTUP=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$root/usr/bin/wrenlix" --data-dir "$work/data" --set language=44) > "$work/window.txt" 2> "$work/window.err" \
  || { cat "$work/window.err"; fail "the extracted wrenlix did not start"; }
sed 's/^/   /' "$work/window.txt"
grep -q "^window: shown" "$work/window.txt" || fail "no window shown: $(cat "$work/window.txt")"
grep -q "^menu: 文件" "$work/window.txt" || fail "the window is not in Chinese: $(cat "$work/window.txt")"
(cd "$work" && "$root/usr/bin/wrenlix" --data-dir "$work/data" --help) | grep -q "一个 MSN Messenger 客户端" \
  || fail "the help is not in Chinese"

lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 \
  || { cat "$work/lintian.txt"; fail "lintian reports errors"; }

echo "-- package $(basename "$deb"): $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "   Depends: $(dpkg-deb -f "$deb" Depends)"
if grep -q '^[A-Z]: ' "$work/lintian.txt"; then
  echo "   lintian:"
  grep '^[A-Z]: ' "$work/lintian.txt" | sed 's/^/     /'
else
  echo "   lintian: clean"
fi
echo "-- install layout and package checks passed"
