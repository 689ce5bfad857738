"""End-to-end tests of fix -k: a run that keeps going past a failed rename."""

import os
import shutil
import subprocess
import unittest

from e2e_journal_test import (BROKEN, DOUBLE_E, TWICE_BROKEN, TWICE_MAP, JournalTree,
                               made_renames, paths_only, read_journal, replay)
from e2e_test import COMMAND, LINUX, WINDOWS, Result, Tree, counted, from_text_mode, rename_lines

CLASH = b"Error on rename! ErrNo:17 (Target file exists)\n"
NOBODY = 65534


def repaired(snapshot, *left_alone):
    """A snapshot (relative path -> content) as the repair leaves it: every
    "Ã©" made "é" but in the names of the entries left alone, given by their
    paths at the start."""
    left = {os.fsencode(path) for path in left_alone}
    broken, fixed = BROKEN.encode(), "\u00e9".encode()
    result = {}
    for path, content in snapshot.items():
        parts = path.split(b"/")
        names = [part if b"/".join(parts[:at + 1]) in left else part.replace(broken, fixed)
                 for at, part in enumerate(parts)]
        result[b"/".join(names)] = content
    return result


def readable_by_nobody(path):
    child = os.fork()
    if child == 0:
        # The child never returns into the test runner, whatever happens.
        status = 1
        try:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
            os.listdir(path)
            status = 0
        finally:
            os._exit(status)
    return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]) == 0


class KeepGoing(Tree):
    def check_the_error_follows_its_report_once(self, out, report):
        """The clash's error line comes right after the clash's report, once,
        however many later passes reach the entry, and after nothing else."""
        self.assertEqual(out.count(report + CLASH), 1, out)
        self.assertEqual(out.count(report), 1, out)
        self.assertEqual(out.count(b"Error on rename!"), 1, out)

    def test_a_clash_in_the_middle_of_a_recursive_run_leaves_only_the_clashing_entry(self):
        self.make(f"top/a{BROKEN}", f"top/d{BROKEN}/caf{BROKEN}", f"top/d{BROKEN}/caf\u00e9",
                  f"top/d{BROKEN}/b{BROKEN}", f"top/d{BROKEN}/s{BROKEN}/f{BROKEN}",
                  f"top/d{BROKEN}/z{BROKEN}", f"top/z{BROKEN}", "top/plain")
        self.write_map(DOUBLE_E)
        before = self.snapshot()
        result = self.run_tool("fix", "-r", "-k", "-map=map.txt", "top")
        self.assertEqual((result.status, result.err), (1, b""), result.out)
        # The parent folder, its files, its subfolder and the files around it
        # are repaired: seven renames; the clashing file is left alone.
        self.assertTrue(result.out.startswith(counted(1)), result.out)
        self.assertTrue(result.out.endswith(b"7 entry fixed.\n1 entry failed.\n"), result.out)
        self.check_the_error_follows_its_report_once(
            result.out, rename_lines("top/d\u00e9", f"caf{BROKEN}", "caf\u00e9"))
        self.assertEqual(self.snapshot(), repaired(before, f"top/d{BROKEN}/caf{BROKEN}"))

    def test_each_of_many_clashes_is_reported_once(self):
        # Clashes and renames mixed in one folder: every rename starts a
        # pass, which meets every clash before it again.
        count = 60
        for i in range(count):
            self.make(f"top/c{i}{BROKEN}", f"top/c{i}\u00e9", f"top/r{i}{BROKEN}")
        self.write_map(DOUBLE_E)
        result = self.run_tool("fix", "-k", "-map=map.txt", "top")
        self.assertEqual((result.status, result.err), (1, b""), result.out)
        for i in range(count):
            self.assertEqual(result.out.count(rename_lines("top", f"c{i}{BROKEN}", f"c{i}\u00e9")
                                              + CLASH), 1, i)
            self.assertEqual(result.out.count(rename_lines("top", f"r{i}{BROKEN}", f"r{i}\u00e9")),
                             1, i)
        self.assertEqual(result.out.count(b"Error on rename!"), count)
        self.assertEqual(result.out.count(b"\n"), 2 + 3 * count + 2 * count + 2, result.out)
        self.assertTrue(result.out.endswith(f"{count} entry fixed.\n{count} entry failed.\n"
                                            .encode()), result.out)

    def test_without_keep_going_the_same_clash_stops_the_run(self):
        self.make(f"top/d{BROKEN}/caf{BROKEN}", f"top/d{BROKEN}/caf\u00e9")
        self.write_map(DOUBLE_E)
        result = self.run_tool("fix", "-r", "-map=map.txt", "top")
        self.assertRun(result, 1, counted(1) + rename_lines("top", f"d{BROKEN}", "d\u00e9")
                       + rename_lines("top/d\u00e9", f"caf{BROKEN}", "caf\u00e9")
                       + CLASH.rstrip(b"\n"))

    def test_a_directory_whose_rename_clashes_is_walked_under_its_present_name(self):
        self.make(f"top/d{BROKEN}/f{BROKEN}", f"top/d{BROKEN}/g{BROKEN}/h{BROKEN}",
                  "top/d\u00e9/kept", f"top/z{BROKEN}")
        self.write_map(DOUBLE_E)
        before = self.snapshot()
        result = self.run_tool("fix", "-r", "-k", "-map=map.txt", "top")
        self.assertEqual((result.status, result.err), (1, b""), result.out)
        self.check_the_error_follows_its_report_once(
            result.out, rename_lines("top", f"d{BROKEN}", "d\u00e9"))
        # Its entries are reported and renamed under its present name.
        for line in (rename_lines(f"top/d{BROKEN}", f"f{BROKEN}", "f\u00e9"),
                     rename_lines(f"top/d{BROKEN}", f"g{BROKEN}", "g\u00e9"),
                     rename_lines(f"top/d{BROKEN}/g\u00e9", f"h{BROKEN}", "h\u00e9")):
            self.assertEqual(result.out.count(line), 1, result.out)
        self.assertTrue(result.out.endswith(b"4 entry fixed.\n1 entry failed.\n"), result.out)
        self.assertEqual(self.snapshot(), repaired(before, f"top/d{BROKEN}"))


class UnreadableSubdirectory(Tree):
    def program_in_tree(self):
        """COMMAND with its program copied into the tree, which nobody is to
        own: nobody may not be able to enter the checkout (root's home, a
        folder made by mktemp -d)."""
        program = COMMAND[-1]
        if not os.path.isfile(program):
            return COMMAND
        os.mkdir(self.path("program"))
        copy = os.path.join(self.path("program"), os.fsencode(os.path.basename(program)))
        shutil.copy2(program, copy)
        return COMMAND[:-1] + [os.fsdecode(copy)]

    def lock(self, *directories):
        """Makes the directories unreadable, and returns the runner that the
        program must be started with to find them so: root reads a directory
        whatever its mode, so as root the program runs as nobody, over a tree
        that nobody owns."""
        paths = [self.path(directory) for directory in directories]
        for path in paths:
            os.chmod(path, 0)
        try:
            os.listdir(paths[0])
        except PermissionError:
            return self.run_tool
        if WINDOWS:
            self.skipTest("running as root, who reads a directory whatever its mode, and Wine "
                          "cannot run the program as another user in this prefix")
        command = self.program_in_tree()
        for parent, subdirectories, files in os.walk(self.root):
            for name in [parent] + [os.path.join(parent, n) for n in subdirectories + files]:
                os.lchown(name, NOBODY, NOBODY)
        as_nobody = {"user": NOBODY, "group": NOBODY, "extra_groups": []}
        try:
            version = subprocess.run(command + ["-version"], cwd=self.root, capture_output=True,
                                     **as_nobody)
        except OSError as error:
            self.skipTest(f"nobody cannot start {command} in {os.fsdecode(self.root)}: {error}")
        if version.returncode != 0:
            self.skipTest(f"nobody cannot run {command} in {os.fsdecode(self.root)}: "
                          f"status {version.returncode}, {version.stderr!r}")
        if readable_by_nobody(paths[0]):
            self.skipTest("no user here for whom a directory of mode 000 is unreadable")

        def run_as_nobody(*arguments):
            completed = subprocess.run(
                command + [os.fsencode(a) for a in arguments], cwd=self.root,
                stdin=subprocess.DEVNULL, capture_output=True, timeout=60, **as_nobody)
            return Result(completed.returncode, from_text_mode(completed.stdout, "stdout"),
                          from_text_mode(completed.stderr, "stderr"))
        return run_as_nobody

    def test_an_unreadable_subdirectory_makes_the_status_one(self):
        cases = [("kept", ("-k",), b"1 entry fixed.\n0 entry failed.\n"),
                 ("stopped", (), b"1 entry fixed.\n")]
        for top, _, _ in cases:
            self.make(f"{top}/locked/f{BROKEN}", f"{top}/y{BROKEN}")
        self.write_map(DOUBLE_E)
        run = self.lock(*[f"{top}/locked" for top, _, _ in cases])
        for top, switches, end in cases:
            with self.subTest(switches=switches):
                result = run("fix", "-r", *switches, "-map=map.txt", top)
                self.assertEqual((result.status, result.err), (1, b""), result.out)
                self.assertIn(f"Error, reading directory: {top}/locked\n".encode(), result.out)
                self.assertTrue(result.out.endswith(end), result.out)
                os.chmod(self.path(f"{top}/locked"), 0o755)
                self.assertEqual(sorted(os.listdir(self.path(top))),
                                 [b"locked", "y\u00e9".encode()])
                self.assertEqual(os.listdir(self.path(f"{top}/locked")), [f"f{BROKEN}".encode()])


class UndoAfterKeepGoing(JournalTree):
    def test_undo_after_a_run_that_kept_going_restores_the_tree_exactly(self):
        self.make(f"top/d{BROKEN}/caf{BROKEN}", f"top/d{BROKEN}/caf\u00e9",
                  f"top/d{BROKEN}/s{BROKEN}/f{BROKEN}", f"top/e{BROKEN}/x{BROKEN}",
                  "top/e\u00e9/kept", f"top/layer{TWICE_BROKEN}", "top/plain",
                  directories=[f"top/empty{BROKEN}"])
        os.link(self.path("top/plain"), self.path(f"top/hard{BROKEN}"))
        if LINUX:  # Wine moves what a link points to, not the link
            os.symlink("plain", self.path(f"top/link{BROKEN}"))
        self.write_map(DOUBLE_E, *TWICE_MAP)
        before = self.inventory()
        paths_before = self.relative_paths()
        identities = self.identities()
        fixed = self.run_tool("fix", "-r", "-k", "-log=run.jsonl", "-map=map.txt", "top")
        self.assertEqual((fixed.status, fixed.err), (1, b""), fixed.out)
        self.assertTrue(fixed.out.endswith(b"2 entry failed.\n"), fixed.out)
        _, _, records = read_journal(self.path("run.jsonl"))
        # Each clash is marked failed right after the line of its rename.
        failed = [(r["old"], r["new"]) for r in records if "failed" in r]
        self.assertEqual(sorted(failed), sorted([
            (f"top/d\u00e9/caf{BROKEN}", "top/d\u00e9/caf\u00e9"),
            (f"top/e{BROKEN}", "top/e\u00e9")]))
        for at, record in enumerate(records):
            if "failed" in record:
                self.assertEqual(record["failed"], 17)
                self.assertEqual(paths_only([records[at - 1]]),
                                 [{"old": record["old"], "new": record["new"]}])
        made = made_renames(records)
        self.assertTrue(fixed.out.endswith(f"{len(made)} entry fixed.\n2 entry failed.\n"
                                           .encode()), fixed.out)
        self.assertEqual(replay(paths_before, made), self.relative_paths())
        self.check_identities(identities, made)

        undone = self.run_tool("undo", "run.jsonl")
        self.assertRun(undone, 0, self.undo_report(made)
                       + f"{len(made)} entry undone.\n0 entry left.\n".encode())
        self.assertEqual(self.inventory(), before)
        self.assertRun(self.run_tool("undo", "run.jsonl"), 0, b"0 entry undone.\n0 entry left.\n")
        self.assertEqual(self.inventory(), before)


if __name__ == "__main__":
    unittest.main()
