"""End-to-end tests of a directory that another process moves during a run:
the run must not rename in it where the report and the journal no longer
lead, and must say so.

The program is held still while it writes a report: its standard output is a
pipe that the test stops reading, so that it blocks once the pipe is full,
between renames in the directory. The test then moves the directory and reads
on.
"""

import fcntl
import os
import struct
import subprocess
import termios
import time
import unittest

from e2e_test import COMMAND, LINUX, Tree
from e2e_journal_test import made_renames, read_journal

BROKEN = "caf\u00c3\u00a9"  # "café" read as CP1252
PADDING = "x" * 150


def unread_bytes(pipe):
    return struct.unpack("i", fcntl.ioctl(pipe, termios.FIONREAD, b"\0\0\0\0"))[0]


@unittest.skipUnless(LINUX, "renames go by path on Windows, so they follow no moved directory")
class MovedDirectory(Tree):
    def names(self, directory):
        return [os.fsdecode(name) for name in os.listdir(self.path(directory))]

    def run_and_move(self, top, *switches):
        """Runs fix on top, moves top/D to top/moved once the program is
        blocked on its output, and returns the status and the whole output."""
        process = subprocess.Popen(
            COMMAND + ["fix", "-r", "-recode=utf8-as-cp1252", *switches, top],
            cwd=self.root, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        out = process.stdout.read(4096)
        # Full: more than half the pipe's room taken, and no more coming.
        deadline = time.monotonic() + 60
        seen = []
        while not (len(seen) > 3 and seen[-1] > 32768 and len(set(seen[-4:])) == 1):
            self.assertLess(time.monotonic(), deadline, "the run never filled its pipe")
            self.assertIsNone(process.poll(), "the run ended before the directory was moved")
            time.sleep(0.05)
            seen.append(unread_bytes(process.stdout))
        os.rename(self.path(f"{top}/D"), self.path(f"{top}/moved"))
        out += process.stdout.read()
        process.stderr.read()
        process.stdout.close()
        process.stderr.close()
        return process.wait(timeout=60), out.decode()

    def test_no_rename_is_made_in_a_directory_moved_during_the_run(self):
        for top, switches in (("t1", ()), ("t2", ("-k",))):
            with self.subTest(switches=switches):
                self.make(*[f"{top}/D/{BROKEN} {i:05} {PADDING}" for i in range(3000)],
                          *[f"{top}/E{i}/{BROKEN}" for i in range(20)])
                journal = f"{top}.jsonl"
                status, out = self.run_and_move(top, f"-log={journal}", *switches)
                self.assertEqual(status, 1)
                self.assertIn(f"Error, directory moved: {top}/D\n", out)
                reported = out.count(f'Rename in "{top}/D"')
                renamed = [name for name in self.names(f"{top}/moved")
                           if name.startswith("caf\u00e9")]
                # Every rename made was made while the directory was there
                # and is in the report; the one reported last was refused.
                self.assertEqual(len(renamed), reported - 1)
                self.assertLess(len(renamed), 3000)
                # The journal holds them as made there, and the refused one
                # as not made.
                made = [record for record in made_renames(read_journal(self.path(journal))[2])
                        if record["old"].startswith(f"{top}/D/")]
                self.assertEqual(len(made), len(renamed))
                if switches:
                    # The run went on with the other directories.
                    self.assertEqual([self.names(f"{top}/E{i}") for i in range(20)],
                                     [["caf\u00e9"]] * 20)
                    self.assertIn("entry failed.", out)


if __name__ == "__main__":
    unittest.main()
