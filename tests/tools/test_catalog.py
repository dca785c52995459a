#!/usr/bin/env python3
"""Every interface text in the sources has its Chinese translation, and the
catalogs hold no text the sources do not use.

The texts are found as tools/update-translations.sh finds them (xgettext
over src/); a text missing from the Chinese catalog, or there but
untranslated or fuzzy, fails the check. The check itself is tried on a
catalog that lacks one text, so it cannot pass by finding nothing.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("WRENLIX_SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHINESE = os.path.join(SOURCE, "src", "resources", "lang", "zh_CN", "wrn.po")


def source_texts(folder):
    """The texts of the sources, as a .pot file in `folder`."""
    files = []
    for root, _dirs, names in os.walk(os.path.join(SOURCE, "src")):
        files += [os.path.join(root, n) for n in names if n.endswith((".cpp", ".h"))]
    listing = os.path.join(folder, "files")
    with open(listing, "w", encoding="utf-8") as out:
        out.write("\n".join(sorted(files)) + "\n")
    pot = os.path.join(folder, "source.pot")
    subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=_", "--keyword=wxTRANSLATE",
                    "--keyword=wxPLURAL:1,2", "--files-from=" + listing, "--output=" + pot],
                   check=True, capture_output=True)
    return pot


def missing(catalog, pot):
    """The complaints of msgcmp: texts of `pot` without a translation."""
    result = subprocess.run(["msgcmp", catalog, pot], capture_output=True, text=True)
    return result.returncode, result.stderr


def texts_of(path):
    """The texts (msgid, with context) of a .po or .pot file, obsolete ones
    marked with a leading "#~"."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    found = set()
    pattern = r'^(#~ )?(?:msgctxt ((?:"(?:[^"\\]|\\.)*"\s*(?:#~ )?)+))?msgid ((?:"(?:[^"\\]|\\.)*"\s*(?:#~ )?)+)'
    for match in re.finditer(pattern, text, re.M):
        def joined(group):
            return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', group or ""))
        msgid = joined(match.group(3))
        if msgid:
            found.add(("#~" if match.group(1) else "") + joined(match.group(2)) + "\x04" + msgid)
    return found


class ChineseCatalog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wrenlix-catalog-")
        cls.pot = source_texts(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_every_source_text_is_translated(self):
        status, complaints = missing(CHINESE, self.pot)
        self.assertEqual(status, 0, "texts without a Chinese translation:\n" + complaints)

    def test_the_catalogs_hold_only_texts_the_code_uses(self):
        used = texts_of(self.pot)
        self.assertGreater(len(used), 100)
        for language in ("zh_CN", "en"):
            catalog = os.path.join(SOURCE, "src", "resources", "lang", language, "wrn.po")
            extra = sorted(texts_of(catalog) - used)
            self.assertEqual(extra, [], language + ": texts the code does not use")

    def test_the_chinese_texts_address_the_user_one_way(self):
        # The informal "你" throughout, never the polite "您" beside it.
        with open(CHINESE, encoding="utf-8") as catalog:
            polite = [line for line in catalog if not line.startswith("#") and "\u60a8" in line]
        self.assertEqual(polite, [])

    def test_a_text_without_translation_is_found(self):
        with open(CHINESE, encoding="utf-8") as catalog:
            text = catalog.read()
        entry = 'msgid "Send &Message"\nmsgstr "'
        self.assertIn(entry, text)
        start = text.index(entry) + len(entry) - 1
        end = text.index("\n", start)
        broken = os.path.join(self.folder, "broken.po")
        with open(broken, "w", encoding="utf-8") as out:
            out.write(text[:start] + '""' + text[end:])
        status, complaints = missing(broken, self.pot)
        self.assertNotEqual(status, 0)
        self.assertIn("this message is untranslated", complaints)
        self.assertIn("found 1 fatal error", complaints)


if __name__ == "__main__":
    unittest.main()
