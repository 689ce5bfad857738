"""End-to-end tests of what a fix run leaves and says where a repair cannot go
as planned: the warnings of a dry run whose renames would find their new
names taken, a name repaired in layers whose last layer clashes, and the
run's own journal inside the walked tree."""

import os
import shutil
import unittest

from e2e_journal_test import (BROKEN, DOUBLE_E, TWICE_BROKEN, TWICE_MAP, JournalTree,
                               made_renames, read_journal)
from e2e_test import LINUX, RULES_LINE, counted, rename_lines

CLASH = b"Error on rename! ErrNo:17 (Target file exists)"
# "í" written as UTF-8, read as Windows-1252 twice: its first layer holds a
# soft hyphen, "Ã\u00ad".
SOFT_TWICE = "\u00c3\u0192\u00c2\u00ad"
SOFT_ONCE = "\u00c3\u00ad"


def taken(path, name):
    return f'Warning, the new name is taken: "{path}" -> "{name}"\n'.encode()


class DryRunClashes(JournalTree):
    def test_a_planned_rename_onto_a_taken_name_is_warned_of(self):
        self.make("photos/caf\u00e9.jpg", f"photos/caf{BROKEN}.jpg")
        self.write_map(DOUBLE_E)
        result = self.run_tool("fix", "-d", "-map=map.txt", "photos")
        self.assertRun(result, 0, counted(1)
                       + rename_lines("photos", f"caf{BROKEN}.jpg", "caf\u00e9.jpg")
                       + b"0 entry fixed.\nYou would fix 1 entry.\n",
                       taken(f"photos/caf{BROKEN}.jpg", "caf\u00e9.jpg")
                       + b"Warning, 1 planned rename would fail: its new name is taken.\n")

    def test_the_warnings_name_the_renames_that_the_real_run_cannot_make(self):
        # Two names that repair to one, a name whose repair differs only in
        # case from another's, and one that is free.
        self.make(f"top/a{BROKEN}", "top/ae\u0301", f"top/Caf{BROKEN}", "top/caf\u00e9",
                  f"top/free{BROKEN}", directories=[f"top/d{BROKEN}/x"])
        self.write_map(DOUBLE_E, "0,101,3,1=>0,233;")
        dry = self.run_tool("fix", "-r", "-d", "-map=map.txt", "top")
        self.assertEqual(dry.status, 0, dry.err)
        warnings = dry.err.split(b"\n")[:-2]
        # On Windows the folder ignores case, on Linux it does not.
        expected = 1 if LINUX else 2
        self.assertEqual(len(warnings), expected, dry.err)
        self.assertTrue(dry.err.endswith(
            b"Warning, 1 planned rename would fail: its new name is taken.\n" if LINUX else
            b"Warning, 2 planned renames would fail: their new names are taken.\n"), dry.err)
        real = self.run_tool("fix", "-r", "-k", "-map=map.txt", "top")
        self.assertTrue(real.out.endswith(f"{expected} entry failed.\n".encode()), real.out)
        for warning in warnings:
            path, _, name = warning[len(b'Warning, the new name is taken: "'):-1].partition(
                b'" -> "')
            directory, _, old = path.rpartition(b"/")
            self.assertIn(rename_lines(directory.decode(), old.decode(), name.decode())
                          + b"Error on rename! ErrNo:17", real.out)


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
