"""End-to-end: the help that names everything, the lists of --list, the
messages that say what to do (a mistyped kind or map, a switch that a
command does not use), and the texts that are refused rather than cut."""

import os
import re
import unittest

from e2e_test import HELP, LINUX, WINDOWS, Tree, counted, rename_lines

DOUBLE_E = "0,195,0,169=>0,233;"  # "Ã©" -> "é"
MAPS_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maps")


def sections(listing):
    """The lines of --list under each heading, by the heading's first word."""
    found = {}
    heading = None
    for line in listing.decode().splitlines():
        if line.startswith(" "):
            found[heading].append(line[1:])
        else:
            heading = line.split()[0]
            found[heading] = []
    return found


class Lists(Tree):
    def listing(self):
        result = self.run_tool("--list")
        self.assertEqual((result.status, result.err), (0, b""))
        return sections(result.out)

    def test_list_names_every_built_in_map_and_code_page(self):
        found = self.listing()
        self.assertEqual(list(found), ["Commands", "Recoding", "Code", "Built-in"])
        maps = {name[:-4] for name in os.listdir(MAPS_DIR) if name.endswith(".map")}
        if WINDOWS:
            maps = {name for name in maps if not name.startswith("raw-")}
        self.assertEqual(sorted(" ".join(found["Built-in"]).split()), sorted(maps))
        pages = " ".join(found["Code"]).split()
        for page in ("cp437", "cp1252", "koi8-r", "iso-8859-15", "mac-roman", "cp932"):
            self.assertIn(page, pages)
        forms = [line.split()[0] for line in found["Recoding"]]
        self.assertEqual(forms, ["utf8-as-CP", "CPW-read-as-CPR"] + (["raw-CP"] if LINUX else []))
        for line in found["Code"] + found["Built-in"]:
            self.assertLessEqual(len(line) + 1, 79, line)

    def test_every_switch_of_list_is_one_that_its_command_takes(self):
        self.make("d/a")
        values = {"-ccp=CODE": "-ccp=850", "-width=COL": "-width=90", "-map=MAPF": "-map=m",
                  "-recode=KIND": "-recode=utf8-as-cp1252", "-log=FILE": "-log=run.jsonl",
                  "-j": "-j 2"}
        commands = {line.split()[0]: line.split()[1:] for line in self.listing()["Commands"]}
        self.assertEqual(list(commands), ["show", "fix", "detect", "undo", "help", "version",
                                          "about"])
        for command in ("show", "fix", "detect"):
            for switch in commands[command]:
                with self.subTest(command=command, switch=switch):
                    given = values.get(switch, switch).split(" ")
                    if command == "fix":
                        arguments = ("fix", "-d", *given, "d")
                    else:
                        arguments = (command, *given, "d")
                    result = self.run_tool(*arguments)
                    self.assertNotIn(b"does not use", result.err)
                    self.assertNotIn(b"unknown switch", result.err)
                    if os.path.exists(self.path("run.jsonl")):
                        os.remove(self.path("run.jsonl"))

    def test_help_names_every_command_and_switch_once(self):
        plain = self.run_tool("-h")
        full = self.run_tool("--help")
        self.assertRun(plain, 0, HELP.encode())
        self.assertEqual((full.status, full.err), (0, b""))
        self.assertTrue(full.out.startswith(HELP.encode()), full.out)
        lines = full.out.decode().splitlines()
        commands = self.listing()["Commands"]
        # The lines of commands: "  show - ...", "  help, version, about - ...".
        named = [re.findall("[a-z]+", line.split(" - ")[0]) for line in lines
                 if re.match("  [a-z]", line)]
        for command in [line.split()[0] for line in commands]:
            self.assertEqual(sum(words.count(command) for words in named), 1, command)
        switches = {switch.split("=")[0] for line in commands for switch in line.split()[1:]}
        # The others' lines, and those of -j and -recode=auto, stand after
        # the original text.
        added = full.out[len(HELP):].decode()
        for switch in sorted(switches) + ["-recode=auto", "-j N", "--list", "--help"]:
            with self.subTest(switch=switch):
                shown = [line for line in lines if re.match(f" {re.escape(switch)}[= ]", line)]
                self.assertGreaterEqual(len(shown), 1, switch)
        for switch in ("-recode=KIND", "-map=NAME", "-k", "-log=FILE", "-progress", "-dots"):
            self.assertEqual(len(re.findall(f"^ {re.escape(switch)} ", added, re.M)), 1, switch)
        for line in added.splitlines():
            self.assertLessEqual(len(line), 80, line)


class MistypedNames(Tree):
    def test_an_unknown_kind_is_told_the_kinds_that_it_may_have_meant(self):
        self.make("d/a")
        pages = "cp1250 cp1251"
        cases = [
            ("UTF8-AS-CP1252", ["Did you mean -recode=utf8-as-cp1252?"], False),
            ("utf8-as-cp1525", ["Did you mean -recode=utf8-as-cp1255?",
                                "Kinds of that form: utf8-as-CP, "], True),
            ("utf8-as-latin1", ["Kinds of that form: utf8-as-CP, "], True),
            ("cp1250-read-as-latin2", ["Kinds of that form: CPW-read-as-CPR, "], True),
            ("latin1", ["Kinds: utf8-as-CP, CPW-read-as-CPR"], True),
        ]
        for kind, hints, listed in cases:
            with self.subTest(kind=kind):
                result = self.run_tool("fix", "-d", f"-recode={kind}", "d")
                self.assertEqual((result.status, result.out), (1, b""))
                lines = result.err.decode().splitlines()
                self.assertEqual(lines[0], f'Error, unknown recoding kind: "{kind}"')
                for hint in hints:
                    self.assertTrue(any(line.startswith(hint) for line in lines), result.err)
                self.assertEqual(pages in result.err.decode(), listed, result.err)
                if not listed:
                    self.assertEqual(len(lines), 2, result.err)

    def test_a_mistyped_built_in_map_is_named_after_the_open_error(self):
        self.make("d/caf\u00c3\u00a9")
        cases = [
            ("utf8-as-cp1521", "Did you mean -map=utf8-as-cp1251?\n"),
            ("nfd-to-nfd.map", "Did you mean -map=nfd-to-nfc?\n"),
            ("utf8-as-latin1", "Those that begin with utf8-as-:\n utf8-as-cp1250\n"),
        ]
        for name, hint in cases:
            with self.subTest(name=name):
                result = self.run_tool("fix", "-d", f"-map={name}", "d")
                self.assertEqual(result.status, 1)
                self.assertEqual(result.out, counted(0) + b"0 entry fixed.\nYou would fix 0 entry.\n")
                self.assertTrue(result.err.startswith(
                    f"Cannot open file: {name}\nNo built-in map has that name either. ".encode()),
                    result.err)
                self.assertIn(hint.encode(), result.err)

    def test_a_missing_map_of_another_name_has_the_open_error_alone(self):
        self.make("d/a")
        for name in ("missing.txt", "map.txt", "maps/utf8-as-cp1521", "x"):
            with self.subTest(name=name):
                result = self.run_tool("fix", f"-map={name}", "d")
                self.assertRun(result, 1, counted(0) + b"0 entry fixed.\n",
                               f"Cannot open file: {name}\n".encode())


class SwitchesACommandDoesNotUse(Tree):
    def test_each_is_refused_before_anything_is_done(self):
        self.make(f"d/caf\u00c3\u00a9")
        self.write_map(DOUBLE_E)
        before = self.snapshot()
        cases = [
            (("detect", "-log=x.jsonl", "d"), '"-log=x.jsonl" (fix does)'),
            (("show", "-log=x.jsonl", "d"), '"-log=x.jsonl" (fix does)'),
            (("show", "-recode=utf8-as-cp1252", "d"), '"-recode=utf8-as-cp1252" (fix does)'),
            (("detect", "-k", "d"), '"-k" (fix does)'),
            (("detect", "-v", "-map=map.txt", "d"), '"-map=map.txt" (fix does)'),
            (("detect", "-r", "-d", "d"), '"-d" (fix and undo do)'),
            (("show", "-j", "2", "d"), '"-j" (fix and detect do)'),
        ]
        for arguments, named in cases:
            with self.subTest(arguments=arguments):
                command = arguments[0]
                self.assertRun(self.run_tool(*arguments), 1, err=(
                    f"Error, {command} does not use the switch {named}\n").encode())
                self.assertEqual(self.snapshot(), before)

    def test_undo_refuses_a_journal_switch(self):
        self.make(f"d/caf\u00c3\u00a9")
        self.write_map(DOUBLE_E)
        fixed = self.run_tool("fix", "-log=run.jsonl", "-map=map.txt", "d")
        self.assertEqual(fixed.status, 0, fixed.out)
        after = self.snapshot()
        for switches in (("-log=undo.jsonl",), ("-k",), ("-progress",), ("-r",)):
            with self.subTest(switches=switches):
                result = self.run_tool("undo", *switches, "run.jsonl")
                self.assertEqual((result.status, result.out), (1, b""))
                self.assertTrue(result.err.startswith(
                    f'Error, undo does not use the switch "{switches[0]}"'.encode()), result.err)
                self.assertEqual(self.snapshot(), after)
        self.assertFalse(os.path.exists(self.path("undo.jsonl")))
        undone = self.run_tool("undo", "-d", "run.jsonl")
        self.assertEqual(undone.status, 0, undone.out + undone.err)


class TextsThatDoNotFit(Tree):
    """Paths that the program would cut, and so make name another file, are
    refused instead."""

    def long_directory(self, length):
        """A relative directory path of length bytes."""
        parts, left = [], length
        while left > 0:
            part = min(200, left)
            if left - part == 1:  # no part of its own for the last slash
                part -= 1
            parts.append("d" * part)
            left -= part + 1
        path = "/".join(parts)
        self.assertEqual(len(path), length)
        os.makedirs(self.path(path))
        return path

    def test_a_journal_path_longer_than_511_bytes_is_refused(self):
        self.make(f"top/caf\u00c3\u00a9")
        self.write_map(DOUBLE_E)
        before = self.snapshot(b"top")
        directory = self.long_directory(500)
        # Cut at 511 bytes, it would name the file "jjjjjjjjjj".
        for name in ("j" * 11, "j" * 100):
            with self.subTest(length=len(directory) + 1 + len(name)):
                result = self.run_tool("fix", f"-log={directory}/{name}", "-map=map.txt", "top")
                self.assertRun(result, 1, err=b"Error, journal path too long: "
                               b"more than 511 bytes after -log=\n")
                self.assertEqual(os.listdir(self.path(directory)), [])
                self.assertEqual(self.snapshot(b"top"), before)

    def test_an_undo_path_longer_than_510_bytes_is_refused(self):
        self.make(f"top/caf\u00c3\u00a9")
        self.write_map(DOUBLE_E)
        fixed = self.run_tool("fix", "-log=run.jsonl", "-map=map.txt", "top")
        self.assertEqual(fixed.status, 0, fixed.out)
        # A journal whose path has 510 bytes; cut at 510 bytes, a longer
        # argument would name it.
        journal = self.long_directory(500) + "/" + "j" * 9
        os.rename(self.path("run.jsonl"), self.path(journal))
        after = self.snapshot()
        result = self.run_tool("undo", journal + "x")
        self.assertRun(result, 1, err=b"Error, journal path too long: more than 510 bytes\n")
        self.assertEqual(self.snapshot(), after)
        if LINUX:
            undone = self.run_tool("undo", journal)
            self.assertRun(undone, 0, rename_lines("top", "caf\u00e9", "caf\u00c3\u00a9")
                           + b"1 entry undone.\n0 entry left.\n")


if __name__ == "__main__":
    unittest.main()
