"""End-to-end tests of what a fix run leaves and says where a repair cannot go
as planned: the run's own journal inside the walked tree."""

import os
import shutil
import unittest

from e2e_journal_test import BROKEN, DOUBLE_E, JournalTree, made_renames, read_journal
from e2e_test import rename_lines


class OwnJournal(JournalTree):
    def test_a_journal_inside_the_tree_is_left_where_the_run_writes_it(self):
        journal = f"top/run{BROKEN}.jsonl"
        for dry in (False, True):
            with self.subTest(dry=dry):
                self.make(f"top/caf{BROKEN}", f"top/sub/run{BROKEN}.jsonl")
                self.write_map(DOUBLE_E)
                before = self.inventory()
                switches = ("-d",) if dry else ()
                result = self.run_tool("fix", "-r", *switches, "-log=" + journal, "-map=map.txt",
                                       "top")
                # The file of the same name in sub is an entry like any other.
                reports = (rename_lines("top", f"caf{BROKEN}", "caf\u00e9")
                           + rename_lines("top/sub", f"run{BROKEN}.jsonl", "run\u00e9.jsonl"))
                for report in reports.split(b"Rename in ")[1:]:
                    self.assertEqual(result.out.count(b"Rename in " + report), 1, result.out)
                self.assertEqual(result.out.count(b"Rename in "), 2, result.out)
                self.assertEqual(result.status, 0, result.out + result.err)
                self.assertTrue(os.path.isfile(self.path(journal)), os.listdir(self.path("top")))
                _, header, records = read_journal(self.path(journal))
                self.assertEqual(header["kind"], "plan" if dry else "renames")
                self.assertNotIn(journal, [record["old"] for record in records])
                if dry:
                    os.remove(self.path(journal))
                    self.assertEqual(self.inventory(), before)
                    shutil.rmtree(self.path("top"))
                    continue
                self.assertEqual(len(made_renames(records)), 2)
                undone = self.run_tool("undo", journal)
                self.assertEqual(undone.status, 0, undone.out + undone.err)
                os.remove(self.path(journal))
                self.assertEqual(self.inventory(), before)
                shutil.rmtree(self.path("top"))


if __name__ == "__main__":
    unittest.main()
