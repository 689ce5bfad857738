"""End-to-end test of a run killed part way: its journal and its undo."""

import json
import os
import random
import signal
import subprocess
import time
import unittest

from e2e_journal_test import (BROKEN, DOUBLE_E, TWICE_BROKEN, TWICE_MAP, JournalTree,
                               made_renames)
from e2e_test import COMMAND

MAP = (DOUBLE_E,) + TWICE_MAP
# Each try doubles the tree, in case the run was over before it was killed.
TRIES = 4


def journal_records(path):
    """The records after the header. The last line may be one that was being
    written when the run was killed, cut short: its rename was never made.
    On Linux the lines of a killed run are followed by a tail of line ends and
    zero bytes."""
    lines = [line for line in journal_text(path).split(b"\n") if line]
    records = []
    for number, line in enumerate(lines[1:], 2):
        try:
            records.append(json.loads(line))
        except ValueError:
            if number != len(lines):
                raise AssertionError(f"line {number} of {len(lines)} does not parse: {line!r}")
    return records


def journal_text(path):
    """What the run wrote to its journal, without the tail after it."""
    with open(path, "rb") as file:
        return file.read().rstrip(b"\n\0")


def replayed(places, top, top_inode, renames):
    """The place (parent inode, name) of each inode after the renames, or
    None when one of them could not have been made: its entry was not at its
    old path, or its new name was taken."""
    places = dict(places)
    inode_at = {place: inode for inode, place in places.items()}
    for old, new in renames:
        parts = old.split(b"/")
        inode = top_inode if parts[0] == top else None
        for part in parts[1:]:
            inode = inode_at.get((inode, part))
        if inode is None:
            return None
        new_place = (places[inode][0], new.rsplit(b"/", 1)[-1])
        if new_place in inode_at:
            return None
        del inode_at[places[inode]]
        places[inode] = new_place
        inode_at[new_place] = inode
    return places


class BigTree(JournalTree):
    def make_tree(self, top, size):
        """Folders to repair in folders to repair, each with files to repair
        once, twice, or not at all."""
        for folder in range(size):
            for sub in range(5):
                directory = f"{top}/d{BROKEN}{folder}/s{sub}{BROKEN}"
                os.makedirs(self.path(directory))
                for number in range(30):
                    broken = ("", BROKEN, TWICE_BROKEN)[number % 3]
                    name = f"{directory}/f{number}{broken}"
                    with open(self.path(name), "wb") as file:
                        file.write(name.encode())

    def places(self, top):
        """The place of every entry below top by its inode: its parent's
        inode and its name."""
        places = {}
        for directory, subdirectories, files in os.walk(self.path(top)):
            parent = os.lstat(directory).st_ino
            for name in subdirectories + files:
                places[os.lstat(os.path.join(directory, name)).st_ino] = (parent, name)
        return places


class KilledRun(BigTree):
    def kill_part_way(self, top, journal, size):
        """Starts the run and kills it once the journal has grown to the
        size. Returns whether it was killed with renames made and renames
        left; a run that ended before must have ended well."""
        process = subprocess.Popen(
            COMMAND + ["fix", "-r", f"-log={journal}", "-map=map.txt", top], cwd=self.root,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        path = self.path(journal)
        deadline = time.monotonic() + 120
        while process.poll() is None and time.monotonic() < deadline:
            if os.path.exists(path) and len(journal_text(path)) >= size:
                process.kill()
                break
            time.sleep(0.001)
        status = process.wait()
        self.assertLess(time.monotonic(), deadline, "the run neither ended nor got far")
        if status != -signal.SIGKILL:
            self.assertEqual(status, 0, "a run that was not killed")
            return False
        records = journal_records(path)
        left = any("\u00c3".encode() in name for _, name in self.places(top).values())
        return len(records) > 0 and left

    def test_a_killed_run_leaves_a_journal_of_every_rename_it_made(self):
        self.write_map(*MAP)
        # Anywhere from a few dozen lines to a third of the run's journal.
        size = random.randrange(4096, 80000)
        for attempt in range(TRIES):
            top, journal = f"top{attempt}", f"run{attempt}.jsonl"
            self.make_tree(top, 20 << attempt)
            before = self.inventory(top)
            start = self.places(top)
            if self.kill_part_way(top, journal, size):
                break
        else:
            self.skipTest(f"every run ended before it could be killed, {TRIES} tries")
        renames = [(os.fsencode(record["old"]), os.fsencode(record["new"]))
                   for record in made_renames(journal_records(self.path(journal)))]
        # Every entry that is no longer at its old name got there by the
        # journal's renames; the last line may be one whose rename was never
        # made.
        top_inode = os.lstat(self.path(top)).st_ino
        replays = [replayed(start, os.fsencode(top), top_inode, made)
                   for made in (renames, renames[:-1])]
        self.assertNotEqual(self.places(top), start)
        self.assertIn(self.places(top), replays,
                      f"killed at {size} bytes of journal, {len(renames)} renames in it")

        undone = self.run_tool("undo", journal)
        self.assertEqual((undone.status, undone.err), (0, b""), undone.out[-500:])
        self.assertTrue(undone.out.endswith(b" entry undone.\n0 entry left.\n"), undone.out[-500:])
        self.assertEqual(self.inventory(top), before)
        again = self.run_tool("undo", journal)
        self.assertEqual((again.status, again.out), (0, b"0 entry undone.\n0 entry left.\n"))
        self.assertEqual(self.inventory(top), before)


class JournalCutDuringTheRun(BigTree):
    def test_a_journal_cut_by_another_process_ends_the_run_with_an_error(self):
        self.write_map(*MAP)
        for attempt in range(TRIES):
            top, journal = f"top{attempt}", f"run{attempt}.jsonl"
            self.make_tree(top, 20 << attempt)
            process = subprocess.Popen(
                COMMAND + ["fix", "-r", f"-log={journal}", "-map=map.txt", top], cwd=self.root,
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            path = self.path(journal)
            while process.poll() is None:
                if os.path.exists(path) and len(journal_text(path)) >= 4096:
                    os.truncate(path, 0)
                    break
                time.sleep(0.001)
            err = process.communicate(timeout=120)[1].replace(b"\r\n", b"\n")
            if process.returncode == 0 and os.path.getsize(path) > 0:
                continue  # over before the cut
            self.assertEqual((process.returncode, err), (1, (
                f"Error, cannot write journal: {journal} (cut short by another process)\n"
                .encode())))
            return
        self.skipTest(f"every run ended before its journal could be cut, {TRIES} tries")


if __name__ == "__main__":
    unittest.main()
