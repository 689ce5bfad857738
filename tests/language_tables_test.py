"""The language tables of whole-name recoding are what tools/langstats writes
from Unicode CLDR. Skipped where CLDR's XML (Debian's unicode-cldr-core) is
not installed."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
TABLES = os.path.join(SOURCE, "src", "language", "language_tables.inc")
TOOL = os.path.join(SOURCE, "tools", "langstats", "langstats.py")
CLDR = os.environ.get("GLYPHMEND_CLDR", "/usr/share/unicode/cldr")


@unittest.skipUnless(os.path.exists(os.path.join(CLDR, "common", "dtd", "ldml.dtd")),
                     f"CLDR not installed in {CLDR}: apt-get install unicode-cldr-core")
class LanguageTables(unittest.TestCase):
    def test_tables_are_what_the_tool_writes(self):
        made = subprocess.run([sys.executable, TOOL, "--cldr", CLDR], capture_output=True,
                              check=True).stdout
        with open(TABLES, "rb") as file:
            committed = file.read()
        self.assertEqual(made, committed, f"run: {TOOL} > {TABLES}")


if __name__ == "__main__":
    unittest.main()
