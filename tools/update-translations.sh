#!/bin/sh
# Rebuilds the list of interface texts (src/resources/lang/wrn.pot) from the
# sources and brings every language's wrn.po up to date with it.
#
# Texts are found where the code marks them: _("..."), wxTRANSLATE("...")
# and wxPLURAL. New texts show up in each wrn.po with an empty msgstr
# (English is shown until they are translated); texts the code no longer
# uses leave the catalogs.
set -e
cd "$(dirname "$0")/.."
LANG_DIR=src/resources/lang
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$tmp/files"
xgettext --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS: \
  --keyword=_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2 \
  --add-location=file --sort-by-file --package-name=Wrenlix \
  --files-from="$tmp/files" --output="$tmp/source.pot"

msgcat --to-code=UTF-8 "$tmp/source.pot" -o "$tmp/wrn.pot"
# The creation date changes on every run; keep the file stable between runs.
sed '/^"POT-Creation-Date:/d' "$tmp/wrn.pot" > "$LANG_DIR/wrn.pot"

for po in "$LANG_DIR"/*/wrn.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" "$LANG_DIR/wrn.pot"
  msgattrib --no-obsolete --output-file="$po" "$po"
  msgfmt --check-format --statistics -o /dev/null "$po" 2>&1 | sed "s|^|$po: |"
done
