"""End-to-end tests of the rename journal, undo and the exit status."""

import hashlib
import json
import os
import stat
import unittest

from e2e_test import LINUX, WINDOWS, Tree, counted, rename_lines

DOUBLE_E = "0,195,0,169=>0,233;"  # "Ã©" -> "é"
RAW_E = "220,233=>0,233;"  # the raw byte 0xE9 on Linux -> "é"
BROKEN = "\u00c3\u00a9"  # "Ã©"
TWICE_BROKEN = "\u00c3\u0192\u00c2\u00a9"  # "ÃƒÂ©": "Ã©" broken once more
TWICE_MAP = ("0,195,1,146=>0,195;", "0,194,0,169=>0,169;")  # "Ãƒ" -> "Ã", "Â©" -> "©"


def read_journal(path):
    with open(path, "rb") as file:
        text = file.read()
    lines = [json.loads(line) for line in text.decode("utf-8").split("\n") if line]
    return text, lines[0], lines[1:]


def made_renames(records):
    """The journal's renames that were made: a record marked failed takes
    the line before it, its own rename, back."""
    made = []
    for record in records:
        if "failed" in record:
            made.pop()
        else:
            made.append(record)
    return made


def shown(text):
    """The text as the console shows it: controls as "?", each unit of a
    lone surrogate (a raw byte on Linux) as U+FFFD."""
    def one(character):
        code = ord(character)
        if code < 0x20 or 0x7F <= code <= 0x9F:
            return "?"
        return "\ufffd" if 0xD800 <= code <= 0xDFFF else character
    return "".join(one(character) for character in text)


def replay(paths, records):
    """The relative paths after the journal's renames, each checked to be
    possible: its entry there and its new name free. A renamed directory
    takes every path below it along."""
    paths = set(paths)
    for record in records:
        old, new = os.fsencode(record["old"]), os.fsencode(record["new"])
        assert old in paths and new not in paths, (old, new)
        moved = {p for p in paths if p == old or p.startswith(old + b"/")}
        paths = (paths - moved) | {new + p[len(old):] for p in moved}
    return paths


def paths_only(records):
    return [{"old": r["old"], "new": r["new"]} for r in records if "failed" not in r]


class JournalTree(Tree):
    def identities(self, top="top"):
        """Each relative path below top and the identity of its entry as a
        journal records it: "device:inode"."""
        found = {}
        for path in self.relative_paths(top):
            status = os.lstat(os.path.join(self.root, path))
            found[path] = f"{status.st_dev}:{status.st_ino}"
        return found

    def check_identities(self, identities, made):
        """Each made rename records the identity that its entry had at the
        start, whichever rename of it the line is."""
        identity_at = dict(identities)
        for record in made:
            old, new = os.fsencode(record["old"]), os.fsencode(record["new"])
            if LINUX:  # and the inode's birth where the file system keeps it
                self.assertRegex(record.get("id", ""), r"\A[0-9]+:[0-9]+(:[0-9]+)?\Z", record)
                self.assertEqual(":".join(record["id"].split(":")[:2]), identity_at[old], record)
            else:  # the file index, which Python on Linux cannot read
                self.assertRegex(record.get("id", ""), r"\A[0-9]+:[0-9]+\Z", record)
            moved = {p for p in identity_at if p == old or p.startswith(old + b"/")}
            for path in moved:
                identity_at[new + path[len(old):]] = identity_at.pop(path)


    def inventory(self, top="top"):
        """Every entry below top by its inode: its directory's inode, its
        name, and its content, link target or link count."""
        entries = set()
        for directory, subdirectories, files in os.walk(self.path(top)):
            parent = os.lstat(directory).st_ino
            for name in subdirectories + files:
                path = os.path.join(directory, name)
                status = os.lstat(path)
                if stat.S_ISLNK(status.st_mode):
                    content = ("link", os.readlink(path))
                elif stat.S_ISDIR(status.st_mode):
                    content = ("directory",)
                else:
                    with open(path, "rb") as file:
                        content = ("file", hashlib.sha256(file.read()).hexdigest(),
                                   status.st_nlink)
                entries.add((status.st_ino, parent, name, content))
        return entries

    def relative_paths(self, top="top"):
        found = set()
        for directory, subdirectories, files in os.walk(self.path(top)):
            for name in subdirectories + files:
                found.add(os.path.relpath(os.path.join(directory, name), self.root))
        return found

    def fix_then_undo(self, *switches):
        """A recursive run with a journal, checked line by line against what
        it did, then its undo, checked to bring back every entry as it was."""
        before = self.inventory()
        paths_before = self.relative_paths()
        identities = self.identities()
        fixed = self.run_tool("fix", "-r", "-log=run.jsonl", "-map=map.txt", *switches, "top")
        self.assertEqual(fixed.status, 0, fixed.out)
        text, header, records = read_journal(self.path("run.jsonl"))
        self.assertEqual((header["journal"], header["version"], header["kind"]),
                         ("glyphmend", 1, "renames"))
        if LINUX:
            self.assertEqual(os.fsencode(header["directory"]), os.path.realpath(self.root))
        self.assertTrue(fixed.out.endswith(f"{len(records)} entry fixed.\n".encode()), fixed.out)
        self.assertEqual(replay(paths_before, records), self.relative_paths())
        self.check_identities(identities, records)
        # Nothing in it can drive a terminal.
        self.assertFalse([byte for byte in text if byte < 0x20 and byte != 0x0A])
        self.assertNotEqual(self.inventory(), before)

        undone = self.run_tool("undo", "run.jsonl")
        self.assertRun(undone, 0, self.undo_report(records) +
                       f"{len(records)} entry undone.\n0 entry left.\n".encode())
        self.assertEqual(self.inventory(), before)
        self.assertRun(self.run_tool("undo", "run.jsonl"), 0, b"0 entry undone.\n0 entry left.\n")
        self.assertEqual(self.inventory(), before)
        return records

    @staticmethod
    def undo_report(records):
        lines = b""
        for record in reversed(records):
            directory, _, new = shown(record["new"]).rpartition("/")
            old = shown(record["old"]).rpartition("/")[2]
            lines += rename_lines(directory, new, old)
        return lines


class JournalAndUndo(JournalTree):
    def test_undo_restores_a_repaired_tree_exactly(self):
        self.make(f"top/caf{BROKEN}.txt", "top/plain.txt",
                  f"top/r{BROKEN}sum{BROKEN}/{BROKEN}t{BROKEN}.txt",
                  f"top/r{BROKEN}sum{BROKEN}/ok.txt", f"top/layer{TWICE_BROKEN}",
                  directories=["top/empty", f"top/d{BROKEN}/e{BROKEN}"])
        os.link(self.path("top/plain.txt"), self.path(f"top/hard{BROKEN}"))
        if LINUX:  # Wine moves what a link points to, not the link
            os.symlink("plain.txt", self.path(f"top/link{BROKEN}"))
        self.write_map(DOUBLE_E, *TWICE_MAP)
        records = self.fix_then_undo()
        # The twice broken name took two renames, one layer each.
        self.assertIn({"old": f"top/layer{TWICE_BROKEN}", "new": f"top/layer{BROKEN}"},
                      paths_only(records))
        self.assertIn({"old": f"top/layer{BROKEN}", "new": "top/layer\u00e9"}, paths_only(records))

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold these")
    def test_undo_restores_names_that_no_console_line_can_hold(self):
        names = [b"caf\xe9", b'a"' + BROKEN.encode() + b'"b', b"new\nline" + BROKEN.encode(),
                 b'x" -> "y' + BROKEN.encode(), b"ctl\x01\x1b[31m\x7f" + BROKEN.encode(),
                 b"back\\slash" + BROKEN.encode(), b"\xff\xfe" + BROKEN.encode()]
        self.make(*[b"top/" + name for name in names], b"top/dir\xe9/f\xe9")
        self.write_map(DOUBLE_E, RAW_E)
        records = self.fix_then_undo()
        # Python's surrogateescape reads the bytes of a raw name back.
        self.assertIn({"old": "top/caf\udce9", "new": "top/caf\u00e9"}, paths_only(records))
        self.assertIn(b"caf\xe9", [os.fsencode(r["old"]).split(b"/")[-1] for r in records])
        text = read_journal(self.path("run.jsonl"))[0]
        self.assertIn(b'"old":"top/caf\\udce9"', text)
        self.assertIn(b'"old":"top/new\\nline\xc3\x83\xc2\xa9"', text)

    @unittest.skipUnless(WINDOWS, "Windows only: names differ only by case there")
    def test_undo_of_a_case_only_rename(self):
        self.make("top/A")
        self.write_map("0,65=>0,97;")
        self.fix_then_undo()
        self.assertEqual(os.listdir(self.path("top")), [b"A"])

    def test_a_dry_run_writes_a_plan_that_undo_refuses(self):
        self.make(f"top/caf{BROKEN}", f"top/d{BROKEN}/x{BROKEN}")
        self.write_map(DOUBLE_E)
        before = self.inventory()
        dry = self.run_tool("fix", "-r", "-d", "-log=plan.jsonl", "-map=map.txt", "top")
        self.assertEqual(dry.status, 0)
        self.assertTrue(dry.out.endswith(b"You would fix 3 entry.\n"), dry.out)
        _, header, records = read_journal(self.path("plan.jsonl"))
        self.assertEqual(header["kind"], "plan")
        # The plan walks a directory under its present name, as the dry run does.
        self.assertEqual(sorted(r["old"] for r in records),
                         sorted([f"top/caf{BROKEN}", f"top/d{BROKEN}", f"top/d{BROKEN}/x{BROKEN}"]))
        self.assertRun(self.run_tool("undo", "plan.jsonl"), 1,
                       err=b"Error, journal is the plan of a dry run, nothing to undo: plan.jsonl\n")
        self.assertEqual(self.inventory(), before)

    def test_a_journal_that_cannot_be_created_stops_the_run_before_anything(self):
        self.make(f"top/caf{BROKEN}", "old.jsonl")
        self.write_map(DOUBLE_E)
        before = self.inventory()
        for journal in ("no/such/dir/run.jsonl", "old.jsonl", ""):
            with self.subTest(journal=journal):
                result = self.run_tool("fix", "-log=" + journal, "-map=map.txt", "top")
                self.assertEqual((result.status, result.out), (1, b""))
                self.assertTrue(result.err.startswith(
                    f"Error, cannot create journal: {journal} (".encode()), result.err)
                self.assertTrue(result.err.endswith(b")\n"), result.err)
                self.assertEqual(self.inventory(), before)
        with open(self.path("old.jsonl"), "rb") as file:
            self.assertEqual(file.read(), b"content of old.jsonl")

    def test_the_switches_are_refused_outside_fix(self):
        self.make("d/x")
        self.assertRun(self.run_tool("show", "-k", "-log=show.jsonl", "d"), 1,
                       err=b'Error, show does not use the switch "-k" (fix does)\n')
        self.assertFalse(os.path.exists(self.path("show.jsonl")))

    def test_a_stopped_run_leaves_a_journal_that_undo_takes_back(self):
        # Whichever the platform lists first, the clash stops the run.
        self.make(f"top/caf{BROKEN}", "top/caf\u00e9", f"top/x{BROKEN}")
        self.write_map(DOUBLE_E)
        before = self.inventory()
        fixed = self.run_tool("fix", "-log=run.jsonl", "-map=map.txt", "top")
        self.assertEqual(fixed.status, 1)
        _, _, records = read_journal(self.path("run.jsonl"))
        self.assertEqual(records[-1], {"old": f"top/caf{BROKEN}", "new": "top/caf\u00e9",
                                           "failed": 17})
        self.assertEqual(self.run_tool("undo", "run.jsonl").status, 0)
        self.assertEqual(self.inventory(), before)

    def test_undo_leaves_what_it_cannot_take_back_and_goes_on(self):
        self.make(f"top/a{BROKEN}", f"top/b{BROKEN}", f"top/c{BROKEN}")
        self.write_map(DOUBLE_E)
        self.assertEqual(self.run_tool("fix", "-log=run.jsonl", "-map=map.txt", "top").status, 0)
        os.remove(self.path("top/a\u00e9"))
        self.make(f"top/b{BROKEN}")  # a new entry under an old name
        result = self.run_tool("undo", "run.jsonl")
        self.assertEqual(result.status, 1)
        self.assertIn(rename_lines("top", "c\u00e9", f"c{BROKEN}"), result.out)
        self.assertIn('Error, entry to rename back is missing: "top/a\u00e9"\n'.encode(), result.out)
        self.assertIn(f'Error, name to rename back to is taken: "top/b{BROKEN}"\n'.encode(),
                      result.out)
        self.assertTrue(result.out.endswith(b"1 entry undone.\n2 entry left.\n"), result.out)
        self.assertEqual(sorted(os.listdir(self.path("top"))),
                         sorted(n.encode() for n in (f"b{BROKEN}", "b\u00e9", f"c{BROKEN}")))

    def test_a_dry_undo_changes_nothing(self):
        self.make(f"top/a{BROKEN}")
        self.write_map(DOUBLE_E)
        self.assertEqual(self.run_tool("fix", "-log=run.jsonl", "-map=map.txt", "top").status, 0)
        after = self.inventory()
        self.assertRun(self.run_tool("undo", "-d", "run.jsonl"), 0,
                       rename_lines("top", "a\u00e9", f"a{BROKEN}")
                       + b"0 entry undone.\nYou would undo 1 entry.\n0 entry left.\n")
        self.assertEqual(self.inventory(), after)

    def test_undo_of_a_journal_it_cannot_use_renames_nothing(self):
        self.make("top/x")
        with open(self.path("bad.jsonl"), "wb") as file:
            file.write(b'{"journal":"glyphmend","version":1,"kind":"renames"}\n{"old":\n'
                       b'{"old":"top/x","new":"top/y"}\n')
        cases = [("bad.jsonl", b"Error, malformed journal: bad.jsonl, line 2\n"),
                 ("map.txt", b"Error, malformed journal: map.txt, line 1\n")]
        self.write_map(DOUBLE_E)
        for journal, message in cases:
            with self.subTest(journal=journal):
                self.assertRun(self.run_tool("undo", journal), 1, err=message)
        result = self.run_tool("undo", "none.jsonl")
        self.assertEqual((result.status, result.out), (1, b""))
        self.assertTrue(result.err.startswith(b"Error, cannot read journal: none.jsonl ("))
        self.assertEqual(os.listdir(self.path("top")), [b"x"])


class ExitStatus(Tree):
    def test_a_run_that_could_not_do_its_work_ends_with_one(self):
        self.make("d/x", "file")
        self.write_map(DOUBLE_E)
        cases = [
            (("fix", "-map=missing.map", "d"), counted(0) + b"0 entry fixed.\n",
             b"Cannot open file: missing.map\n"),
            (("fix", "-map=map.txt", "missing"),
             counted(1) + b"Error, reading directory: missing\n0 entry fixed.\n", b""),
            (("show", "missing"), b"Error, reading directory: missing\n", b""),
            (("show", "file"), b"Error, reading directory: file\n", b""),
        ]
        for arguments, out, err in cases:
            with self.subTest(arguments=arguments):
                self.assertRun(self.run_tool(*arguments), 1, out, err)

    def test_keep_going_always_ends_with_the_failed_count(self):
        self.make(f"d/caf{BROKEN}")
        self.write_map(DOUBLE_E)
        self.assertRun(self.run_tool("fix", "-k", "-d", "-map=map.txt", "d"), 0,
                       counted(1) + rename_lines("d", f"caf{BROKEN}", "caf\u00e9")
                       + b"0 entry fixed.\nYou would fix 1 entry.\n0 entry failed.\n")
        self.assertRun(self.run_tool("fix", "-k", "-map=map.txt", "d"), 0,
                       counted(1) + rename_lines("d", f"caf{BROKEN}", "caf\u00e9")
                       + b"1 entry fixed.\n0 entry failed.\n")


if __name__ == "__main__":
    unittest.main()
