#!/bin/sh
# Installs the Debian 12 packages Wrenlix needs to build, run and test.
# Packages already present are left alone, so a set-up machine skips apt.
set -e
# fonts-wqy-microhei: glyphs for the Simplified Chinese interface;
# wx3.2-i18n: the toolkit's own catalogs (stock buttons, standard dialogs).
# libsecret-1-dev: remembered passwords in the desktop's keyring; the
# keyring tests run their own dbus-daemon and gnome-keyring-daemon.
# libx11-dev: the window tests stand in for a system tray.
# zlib1g-dev: the picture checks inflate PNG image data to bound it.
# openbox: the window tests that need a real window manager (keyboard
# focus, window places) run under it (tools/run-under-openbox.sh).
# dpkg-dev (dpkg-shlibdeps for the package's dependencies), file, gzip,
# man-db, desktop-file-utils, appstream and lintian: the package checks.
PACKAGES="build-essential cmake ninja-build pkg-config gettext python3 openssl
libwxgtk3.2-dev libcurl4-openssl-dev libssl-dev libgtest-dev libgmock-dev
libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdg-utils tinyproxy
fonts-wqy-microhei wx3.2-i18n libsecret-1-dev dbus gnome-keyring libx11-dev openbox
zlib1g-dev
dpkg-dev file gzip man-db desktop-file-utils appstream lintian"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
