"""End-to-end tests of what a fix run leaves and says where a repair cannot go
as planned: a name repaired in layers whose last layer clashes, and the run's
own journal inside the walked tree."""

import os
import shutil
import unittest

from e2e_journal_test import (BROKEN, DOUBLE_E, TWICE_BROKEN, TWICE_MAP, JournalTree,
                               made_renames, read_journal)
from e2e_test import RULES_LINE, counted, rename_lines

CLASH = b"Error on rename! ErrNo:17 (Target file exists)"
# "í" written as UTF-8, read as Windows-1252 twice: its first layer holds a
# soft hyphen, "Ã\u00ad".
SOFT_TWICE = "\u00c3\u0192\u00c2\u00ad"
SOFT_ONCE = "\u00c3\u00ad"


class LayeredRepair(JournalTree):
    """A name broken twice whose full repair is taken: the first layer can
    be made, the second clashes."""
    CASES = [
        ("map", ("-map=map.txt",), counted(3), "caf" + TWICE_BROKEN, "caf" + BROKEN, "caf\u00e9"),
        ("recode", ("-recode=utf8-as-cp1252",),
         b"Recoding names written in UTF-8 and read as CP1252.\n" + RULES_LINE.encode(),
         "caf" + SOFT_TWICE, "caf" + SOFT_ONCE, "caf\u00ed"),
    ]

    def tree(self, broken, repaired):
        self.make(f"top/{broken}", f"top/{repaired}", "top/plain")
        self.write_map(DOUBLE_E, *TWICE_MAP)

    def test_with_keep_going_the_entry_is_taken_back_and_counted_as_failed(self):
        for what, switches, head, broken, middle, repaired in self.CASES:
            with self.subTest(what=what):
                self.tree(broken, repaired)
                before = self.inventory()
                result = self.run_tool("fix", "-k", "-log=run.jsonl", *switches, "top")
                self.assertRun(result, 1, head + rename_lines("top", broken, middle)
                               + rename_lines("top", middle, repaired) + CLASH + b"\n"
                               + f'Rename back: "{middle}" -> "{broken}"\n'.encode()
                               + b"0 entry fixed.\n1 entry failed.\n")
                self.assertEqual(self.inventory(), before)
                _, _, records = read_journal(self.path("run.jsonl"))
                self.assertEqual([(r["old"], r["new"]) for r in made_renames(records)],
                                 [(f"top/{broken}", f"top/{middle}"),
                                  (f"top/{middle}", f"top/{broken}")])
                undone = self.run_tool("undo", "run.jsonl")
                self.assertEqual(undone.status, 0, undone.out + undone.err)
                self.assertEqual(self.inventory(), before)
                os.remove(self.path("run.jsonl"))
                shutil.rmtree(self.path("top"))

    def test_without_keep_going_the_run_stops_at_the_clash(self):
        for what, switches, head, broken, middle, repaired in self.CASES:
            with self.subTest(what=what):
                self.tree(broken, repaired)
                result = self.run_tool("fix", *switches, "top")
                self.assertRun(result, 1, head + rename_lines("top", broken, middle)
                               + rename_lines("top", middle, repaired) + CLASH)
                self.assertEqual(sorted(os.listdir(self.path("top"))),
                                 sorted(os.fsencode(name) for name in (middle, repaired, "plain")))
                shutil.rmtree(self.path("top"))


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
