"""End-to-end tests of what undo checks before it renames an entry back, of
the paths it takes from a journal, and of several journals undone at once."""

import json
import os
import shutil
import subprocess
import unittest

from e2e_journal_test import BROKEN, DOUBLE_E, TWICE_BROKEN, TWICE_MAP, JournalTree, read_journal
from e2e_test import COMMAND, LINUX, WINDOWS, Result, from_text_mode, rename_lines

FIXED = "\u00e9"


def write_journal(path, header, records):
    with open(path, "wb") as file:
        for line in [header] + records:
            file.write(json.dumps(line, ensure_ascii=False).encode("utf-8") + b"\n")


class UndoTree(JournalTree):
    def run_in(self, directory, *arguments):
        """The program run from another directory than the tree's."""
        completed = subprocess.run(
            COMMAND + [os.fsencode(a) for a in arguments], cwd=self.path(directory),
            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return Result(completed.returncode, from_text_mode(completed.stdout, "stdout"),
                      from_text_mode(completed.stderr, "stderr"))

    def fix(self, *switches, journal="run.jsonl", top="top"):
        fixed = self.run_tool("fix", "-r", f"-log={journal}", *switches, top)
        self.assertEqual((fixed.status, fixed.err), (0, b""), fixed.out)
        return read_journal(self.path(journal))[2]

    def inode(self, path):
        return os.lstat(self.path(path)).st_ino


class WhatUndoChecks(UndoTree):
    def test_a_name_taken_again_stops_the_chain_of_its_entry(self):
        # top/A -> top/B -> top/C, one layer of a twice broken name each;
        # then the user makes a new B.
        self.make(f"top/layer{TWICE_BROKEN}")
        self.write_map(DOUBLE_E, *TWICE_MAP)
        self.fix("-map=map.txt")
        self.make(f"top/layer{BROKEN}")
        users = self.inode(f"top/layer{BROKEN}")
        repaired = self.inode(f"top/layer{FIXED}")
        undone = self.run_tool("undo", "run.jsonl")
        self.assertRun(undone, 1,
                       f'Error, name to rename back to is taken: "top/layer{BROKEN}"\n'
                       f'Error, entry left, its later rename is not undone: "top/layer{BROKEN}"\n'
                       "0 entry undone.\n2 entry left.\n".encode())
        self.assertEqual(sorted(os.listdir(self.path("top"))),
                         sorted(f"layer{n}".encode() for n in (BROKEN, FIXED)))
        self.assertEqual((self.inode(f"top/layer{BROKEN}"), self.inode(f"top/layer{FIXED}")),
                         (users, repaired))

    def test_an_entry_replaced_at_its_new_name_is_left(self):
        def moved_over(path):
            self.make("top/other")
            os.replace(self.path("top/other"), self.path(path))

        def made_anew(path):
            # The new file often gets the inode number that the removal
            # freed; the inode's birth tells them apart.
            os.remove(self.path(path))
            self.make(path)
        cases = [("moved over", moved_over)] + ([("made anew", made_anew)] if LINUX else [])
        for what, replace in cases:
            with self.subTest(what=what):
                shutil.rmtree(self.path("top"), ignore_errors=True)
                self.make(f"top/a{BROKEN}", f"top/b{BROKEN}")
                self.write_map(DOUBLE_E)
                self.fix("-map=map.txt")
                replace(f"top/a{FIXED}")
                users = self.inode(f"top/a{FIXED}")
                undone = self.run_tool("undo", "run.jsonl")
                os.remove(self.path("run.jsonl"))
                self.assertEqual(undone.status, 1)
                self.assertIn(f'Error, entry to rename back was replaced: "top/a{FIXED}"\n'
                              .encode(), undone.out)
                self.assertIn(rename_lines("top", f"b{FIXED}", f"b{BROKEN}"), undone.out)
                self.assertTrue(undone.out.endswith(b"1 entry undone.\n1 entry left.\n"),
                                undone.out)
                self.assertEqual(self.inode(f"top/a{FIXED}"), users)
                self.assertFalse(os.path.lexists(self.path(f"top/a{BROKEN}")))

    def test_a_journal_without_identities_still_undoes(self):
        self.make(f"top/layer{TWICE_BROKEN}", f"top/d{BROKEN}/f{BROKEN}")
        self.write_map(DOUBLE_E, *TWICE_MAP)
        before = self.inventory()
        records = self.fix("-map=map.txt")
        header = read_journal(self.path("run.jsonl"))[1]
        old_header = {key: header[key] for key in ("journal", "version", "kind", "directory",
                                                   "started")}
        write_journal(self.path("old.jsonl"), old_header,
                      [{"old": r["old"], "new": r["new"]} for r in records])
        undone = self.run_tool("undo", "old.jsonl")
        self.assertEqual((undone.status, undone.err), (0, b""), undone.out)
        self.assertTrue(undone.out.endswith(b"4 entry undone.\n0 entry left.\n"), undone.out)
        self.assertEqual(self.inventory(), before)

    def test_an_entry_missing_in_a_renamed_directory_is_reported(self):
        self.make(f"top/d{BROKEN}/f{BROKEN}", f"top/d{BROKEN}/g{BROKEN}")
        self.write_map(DOUBLE_E)
        self.fix("-map=map.txt")
        os.remove(self.path(f"top/d{FIXED}/f{FIXED}"))
        undone = self.run_tool("undo", "run.jsonl")
        self.assertEqual(undone.status, 1)
        self.assertIn(f'Error, entry to rename back is missing: "top/d{FIXED}/f{FIXED}"\n'
                      .encode(), undone.out)
        self.assertTrue(undone.out.endswith(b"2 entry undone.\n1 entry left.\n"), undone.out)
        self.assertEqual(os.listdir(self.path(f"top/d{BROKEN}")), [f"g{BROKEN}".encode()])
        # Undone once, the same journal finds nothing more to do.
        self.assertRun(self.run_tool("undo", "run.jsonl"), 0, b"0 entry undone.\n0 entry left.\n")


class WhereUndoLooks(UndoTree):
    def test_undo_works_from_any_folder_and_never_on_a_copy(self):
        self.make(f"top/d{BROKEN}/f{BROKEN}", f"top/a{BROKEN}", directories=["elsewhere"])
        self.write_map(DOUBLE_E)
        before = self.inventory()
        self.fix("-map=map.txt")
        # A copy of the repaired tree in another folder, undone from there.
        shutil.copytree(self.path("top"), self.path("elsewhere/top"), symlinks=True)
        copy = self.inventory("elsewhere/top")
        undone = self.run_in("elsewhere", "undo", "../run.jsonl")
        self.assertEqual((undone.status, undone.err), (0, b""), undone.out)
        self.assertTrue(undone.out.endswith(b"3 entry undone.\n0 entry left.\n"), undone.out)
        self.assertEqual(self.inventory(), before)
        self.assertEqual(self.inventory("elsewhere/top"), copy)

    def test_a_journal_whose_paths_leave_the_tree_is_refused(self):
        self.make("top/x", "outside/y")
        self.write_map(DOUBLE_E)
        self.fix("-map=map.txt")  # renames nothing, but writes the header
        header = read_journal(self.path("run.jsonl"))[1]
        root = os.fsdecode(self.root).replace("\\", "/")
        old_header = {key: header[key] for key in ("journal", "version", "kind", "directory",
                                                   "started")}
        cases = [
            ("dots", header, {"old": "top/../outside/x", "new": "top/../outside/y"}),
            ("another top", header, {"old": "outside/x", "new": "outside/y"}),
            ("dots, no tree", old_header, {"old": "../x", "new": "../y"}),
            ("absolute outside", old_header, {"old": "/x/x", "new": "/x/y"}),
        ]
        if LINUX:
            cases.append(("absolute beside", old_header,
                          {"old": root + "-other/x", "new": root + "-other/y"}))
        for what, first, record in cases:
            with self.subTest(what=what):
                write_journal(self.path("bad.jsonl"), first, [{"old": "top/x", "new": "top/z"},
                                                              record])
                self.assertRun(self.run_tool("undo", "bad.jsonl"), 1, err=(
                    b"Error, journal path leaves the run's directory: bad.jsonl, line 3\n"))
        self.assertEqual(os.listdir(self.path("outside")), [b"y"])
        self.assertEqual(os.listdir(self.path("top")), [b"x"])

    def test_a_tree_that_is_gone_is_refused_before_anything(self):
        self.make(f"top/a{BROKEN}", f"other/b{BROKEN}")
        self.write_map(DOUBLE_E)
        self.fix("-map=map.txt")
        self.fix("-map=map.txt", journal="other.jsonl", top="other")
        os.rename(self.path("top"), self.path("moved"))
        undone = self.run_tool("undo", "other.jsonl", "run.jsonl")
        tree = read_journal(self.path("run.jsonl"))[1]["tree"]
        self.assertRun(undone, 1, err=(f"Error, cannot open the run's directory: {tree} "
                                       "(No such file or directory)\n").encode())
        self.assertEqual(os.listdir(self.path("other")), [f"b{FIXED}".encode()])

    @unittest.skipUnless(LINUX, "Linux only: Wine follows symbolic links as the entries they name")
    def test_undo_never_goes_through_a_link_that_took_the_place_of_a_directory(self):
        self.make(f"top/d{BROKEN}/f{BROKEN}", directories=["outside"])
        self.write_map(DOUBLE_E)
        self.fix("-map=map.txt")
        # The repaired directory moves out of the tree, a link takes its place.
        os.rename(self.path(f"top/d{FIXED}"), self.path(f"outside/d{FIXED}"))
        os.symlink(f"../outside/d{FIXED}", self.path(f"top/d{FIXED}"))
        undone = self.run_tool("undo", "run.jsonl")
        self.assertEqual(undone.status, 1)
        self.assertIn(f'Error, path goes through a link, not followed: "top/d{FIXED}/f{FIXED}"\n'
                      .encode(), undone.out)
        self.assertIn(f'Error, entry to rename back was replaced: "top/d{FIXED}"\n'.encode(),
                      undone.out)
        self.assertEqual(os.listdir(self.path(f"outside/d{FIXED}")), [f"f{FIXED}".encode()])
        self.assertTrue(os.path.islink(self.path(f"top/d{FIXED}")))


class WindowsPaths(UndoTree):
    @unittest.skipUnless(WINDOWS, "Windows only: \\ separates there")
    def test_journal_paths_hold_one_separator_and_old_ones_still_undo(self):
        self.make(f"top/d{BROKEN}/f{BROKEN}")
        self.write_map(DOUBLE_E)
        before = self.inventory()
        # Wine shows the Linux root as drive Z:.
        top = "Z:" + os.fsdecode(self.path("top")).replace("/", "\\")
        records = self.fix("-map=map.txt", top=top)
        header = read_journal(self.path("run.jsonl"))[1]
        slashed = top.replace("\\", "/")
        self.assertEqual((header["top"], header["directory"][:2]), (slashed, "Z:"))
        self.assertNotIn("\\", header["directory"] + header["tree"])
        self.assertEqual([r["old"] for r in records],
                         [f"{slashed}/d{BROKEN}", f"{slashed}/d{FIXED}/f{BROKEN}"])
        # As journals were written before: "\" where the command line had it.
        old_header = {key: header[key].replace("/", "\\") if key == "directory" else header[key]
                      for key in ("journal", "version", "kind", "directory", "started")}
        write_journal(self.path("old.jsonl"), old_header,
                      [{"old": r["old"].replace(slashed, top), "new": r["new"].replace(slashed, top)}
                       for r in records])
        undone = self.run_tool("undo", "old.jsonl")
        self.assertEqual((undone.status, undone.err), (0, b""), undone.out)
        self.assertEqual(self.inventory(), before)


class SeveralJournals(UndoTree):
    def two_runs(self):
        """One tree, repaired one layer by a run, the next layer by another."""
        self.make(f"top/layer{TWICE_BROKEN}", f"top/d{TWICE_BROKEN}/f{BROKEN}")
        before = self.inventory()
        self.write_map(*TWICE_MAP, name="first.txt")
        self.write_map(DOUBLE_E, name="second.txt")
        self.fix("-map=first.txt", journal="1.jsonl")
        self.fix("-map=second.txt", journal="2.jsonl")
        return before

    def test_journals_are_undone_newest_first_in_any_order_given(self):
        for order in (("1.jsonl", "2.jsonl"), ("2.jsonl", "1.jsonl")):
            with self.subTest(order=order):
                before = self.two_runs()
                undone = self.run_tool("undo", *order)
                self.assertEqual((undone.status, undone.err), (0, b""), undone.out)
                self.assertTrue(undone.out.endswith(b"5 entry undone.\n0 entry left.\n"),
                                undone.out)
                self.assertEqual(self.inventory(), before)
                shutil.rmtree(self.path("top"))
                for journal in order:
                    os.remove(self.path(journal))

    def test_journals_whose_starts_and_renames_disagree_are_refused(self):
        self.two_runs()
        after = self.inventory()
        text, header, records = read_journal(self.path("2.jsonl"))
        header["started"] = "2000-01-01T00:00:00Z"
        write_journal(self.path("2.jsonl"), header, records)
        self.assertRun(self.run_tool("undo", "1.jsonl", "2.jsonl"), 1, err=(
            b"Error, journals do not chain: undo 2.jsonl before 1.jsonl\n"))
        self.assertEqual(self.inventory(), after)

    def test_a_journal_given_twice_is_refused(self):
        self.two_runs()
        after = self.inventory()
        self.assertRun(self.run_tool("undo", "2.jsonl", "1.jsonl", "2.jsonl"), 1,
                       err=b"Error, journal given twice: 2.jsonl\n")
        self.assertEqual(self.inventory(), after)

    def test_undo_without_a_journal_says_how_to_call_it(self):
        self.assertRun(self.run_tool("undo"), 1,
                       err=b"Error, no journal to undo: glyphmend undo [-d] FILE...\n")
        self.assertRun(self.run_tool("undo", "-d"), 1,
                       err=b"Error, no journal to undo: glyphmend undo [-d] FILE...\n")


if __name__ == "__main__":
    unittest.main()
