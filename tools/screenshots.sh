#!/bin/sh
# Takes pictures of the desktop window's main states (sign-in form,
# connecting, login failed, signed in, two accounts, Chinese, the "added
# you" dialog), of the contact list (groups, presence and a blocked
# contact, with pictures and without, a search, the contact popup, the
# contact and status menus), of
# conversations (lines both ways with time stamps, a refused message, a file
# offer, the input's menu, a group conversation with join and leave notes,
# a long conversation over two days scrolled to its end, a selection in the
# transcript, emoticons both ways and their chooser, Chinese), of display
# pictures and nudges (the list with pictures and without, with a Chinese
# name and one cut off at the edge with its tip, a conversation with both
# pictures and nudge notes, "My picture" in Options, Chinese), and of the
# file-transfer window and every Options page, in English and Chinese, of the form
# waiting to sign in again after a broken connection, and of the demo
# (tools/run.sh: signed in to the demo account, a conversation with the bot),
# against the local test server, under Xvfb, into build/screenshots/*.png.
# Builds what it needs first.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWRENLIX_BENCH=OFF
fi
# The demo's bot and contacts run on wrenlix-cli.
cmake --build "$BUILD" --target test_gui wrenlix-cli wrenlix_translations wrenlix_pictures
out="$(pwd)/$BUILD/screenshots"
rm -rf "$out"
mkdir -p "$out"
WRENLIX_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/test_gui" --gtest_also_run_disabled_tests --gtest_filter='Screenshots.*:-Screenshots.DISABLED_AboutChinese'
# The desktop's About keeps the language it was first made in: its own run.
WRENLIX_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD/test_gui" --gtest_also_run_disabled_tests --gtest_filter='Screenshots.DISABLED_AboutChinese'
ls -1 "$out"
