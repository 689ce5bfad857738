"""The character tables of the recoding plausibility rule are what
tools/charclasses writes from ICU. GLYPHMEND_CHARCLASSES names the tool."""

import os
import subprocess
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(os.path.dirname(HERE), "src", "recoding", "char_tables.inc")
TOOL = os.environ.get("GLYPHMEND_CHARCLASSES", "charclasses")


class CharTables(unittest.TestCase):
    def test_tables_are_what_the_tool_writes(self):
        made = subprocess.run([TOOL], capture_output=True, check=True).stdout
        with open(TABLES, "rb") as file:
            committed = file.read()
        self.assertEqual(made, committed, "run: build/release/charclasses > " + TABLES)


if __name__ == "__main__":
    unittest.main()
