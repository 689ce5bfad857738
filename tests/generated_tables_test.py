"""The generated tables of whole-name recoding are what their tools write:
src/recoding/byte_displays.inc from tools/bytedisplays (Python's codecs,
glibc's iconv and the committed bytes that Windows gave), and
src/recoding/nfc_table.inc from tools/makenfc (Python's unicodedata)."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
TABLES = [
    ("byte_displays.inc", ["tools/bytedisplays/bytedisplays.py"]),
    ("nfc_table.inc", ["tools/makenfc/makenfc.py", "--table"]),
]


class GeneratedTables(unittest.TestCase):
    def test_tables_are_what_their_tools_write(self):
        for table, command in TABLES:
            with self.subTest(table=table):
                made = subprocess.run([sys.executable, os.path.join(SOURCE, command[0])]
                                      + command[1:], capture_output=True, check=True).stdout
                path = os.path.join(SOURCE, "src", "recoding", table)
                with open(path, "rb") as file:
                    self.assertEqual(made, file.read(),
                                     f"run: {' '.join(command)} > src/recoding/{table}")


if __name__ == "__main__":
    unittest.main()
