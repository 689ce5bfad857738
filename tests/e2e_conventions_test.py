"""End-to-end: the conventions users expect (--help, --version), code pages
that cannot be used, names beyond the ANSI code page and beyond 260 units on
the command line and on disk, and the -progress status line."""

import os
import pty
import re
import subprocess
import unittest

from e2e_test import (COMMAND, HELP, LINUX, VERSION, WINDOWS, Result, Tree, counted,
                      from_text_mode, rename_lines, report)

DOUBLE_E = "0,195,0,169=>0,233;"  # "Ã©" -> "é"

# Every code page that the console conversion knows on Linux, and so on both;
# Windows has no ISO-8859-11 (28601) and no ISO-8859-16 (28606).
TABLE_CODE_PAGES = (437, 737, 775, 850, 852, 855, 857, 861, 862, 865, 866, 874, 932, 936, 949,
                    950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10007, 20866,
                    21866, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603,
                    28605, 65001) + ((28601, 28606) if LINUX else ())


class Conventions(Tree):
    def test_double_dash_help_and_version(self):
        cases = [
            (("--version",), VERSION),
            (("fix", "-r", "--version", "a", "b"), VERSION),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments):
                self.assertRun(self.run_tool(*arguments), 0, text.encode())
        # --help goes on after the help text with what it leaves out.
        full = self.run_tool("--help")
        self.assertEqual((full.status, full.err), (0, b""))
        self.assertTrue(full.out.startswith(HELP.encode() + b"More commands:\n"), full.out)
        self.assertRun(self.run_tool("show", "--help", "-X"), 0, full.out)

    def test_other_spellings_stay_unknown_switches(self):
        for switch in ("-V", "--h", "--Help", "---help", "--version=1", "--progress"):
            with self.subTest(switch=switch):
                self.assertRun(self.run_tool(switch), 1,
                               err=f'Error, unknown switch: "{switch}"\n'.encode())


class CodePages(Tree):
    def test_a_code_page_that_cannot_be_converted_to_is_an_error(self):
        self.make("d/caf\u00e9")
        # Windows converts to US-ASCII; Linux knows only its table.
        unsupported = ["99999", "0", "-5"] + (["20127"] if LINUX else [])
        for code_page in unsupported:
            for arguments in (("show", "-ccp=" + code_page, "d"),
                              ("fix", "-v", "-d", "-map=map.txt", "-ccp=" + code_page, "d"),
                              ("-ccp=" + code_page, "-h")):
                with self.subTest(arguments=arguments):
                    self.assertRun(self.run_tool(*arguments), 1,
                                   err=b"Error, Console codepage not supported: "
                                   + str(int(code_page)).encode() + b"\n")

    def test_help_before_the_code_page_is_printed_as_before(self):
        self.assertRun(self.run_tool("-h", "-ccp=99999"), 0, HELP.encode())

    @unittest.skipUnless(WINDOWS, "Windows only: Linux has no US-ASCII console conversion")
    def test_us_ascii_is_taken_on_windows(self):
        self.make("d/a")
        result = self.run_tool("show", "-ccp=20127", "d")
        self.assertRun(result, 0, result.out)
        self.assertIn(b"NAME: a \n", result.out)

    def test_every_code_page_of_the_table_stays_usable(self):
        self.make("d/a")
        for code_page in TABLE_CODE_PAGES:
            with self.subTest(code_page=code_page):
                result = self.run_tool("show", f"-ccp={code_page}", "d")
                self.assertEqual((result.status, result.err), (0, b""))
                self.assertIn(b"NAME: a \n", result.out)


class NamesOnTheCommandLine(Tree):
    """Names that a Western ANSI code page cannot spell, and paths past 260 units."""

    NAMES = ("\u041f\u0440\u0438\u0432\u0435\u0442", "\u6f22\u5b57")  # Привет, 漢字

    def test_show_and_fix_a_directory_named_in_any_script(self):
        for name in self.NAMES:
            with self.subTest(name=name):
                self.make(f"{name}/caf\u00c3\u00a9")
                self.write_map(DOUBLE_E, name=f"{name}/map.txt")
                shown = self.run_tool("show", "-v", name)
                self.assertRun(shown, 0, shown.out)
                self.assertTrue(shown.out.startswith(report("show", name)), shown.out)
                self.assertIn("NAME: caf\u00c3\u00a9 \n".encode(), shown.out)
                self.assertIn(f"{name} ...\n".encode(), shown.out)
                fixed = self.run_tool("fix", f"-map={name}/map.txt", name)
                self.assertRun(fixed, 0, counted(1) + rename_lines(name, "caf\u00c3\u00a9",
                                                                   "caf\u00e9")
                               + b"1 entry fixed.\n")
                self.assertEqual(sorted(os.listdir(self.path(name))),
                                 sorted(["caf\u00e9".encode(), b"map.txt"]))

    def test_a_map_whose_path_holds_such_names(self):
        self.make("d/caf\u00c3\u00a9", directories=[f"{self.NAMES[0]}/{self.NAMES[1]}"])
        map_path = f"{self.NAMES[0]}/{self.NAMES[1]}/{self.NAMES[0]}.map"
        self.write_map(DOUBLE_E, name=map_path)
        result = self.run_tool("fix", "-v", "-d", f"-map={map_path}", "d")
        self.assertRun(result, 0, report("fix", "d", map_path, dry="yes") + counted(1)
                       + b"d ...\n" + rename_lines("d", "caf\u00c3\u00a9", "caf\u00e9")
                       + b"0 entry fixed.\nYou would fix 1 entry.\n")

    @unittest.skipUnless(WINDOWS, "Windows only: the runtime expands wildcards in arguments")
    def test_wildcards_still_expand_to_such_names(self):
        self.make(f"{self.NAMES[0]}/file")
        result = self.run_tool("show", "-v", self.NAMES[0][:3] + "*")
        self.assertTrue(result.out.startswith(report("show", self.NAMES[0])), result.out)
        self.assertIn(b"NAME: file \n", result.out)

    def deep_tree(self):
        """Six levels of 50-unit names: the file's path passes 320 units."""
        levels = [f"{self.NAMES[0][:2]}{'d' * 47}{level}" for level in range(6)]
        deep = "top/" + "/".join(levels)
        self.make(f"{deep}/caf\u00c3\u00a9")
        self.write_map(DOUBLE_E)
        self.assertGreater(len(deep), 300)
        return deep

    def test_a_tree_deeper_than_260_units(self):
        deep = self.deep_tree()
        dry = self.run_tool("fix", "-r", "-d", "-map=map.txt", "top")
        self.assertRun(dry, 0, counted(1) + rename_lines(deep, "caf\u00c3\u00a9", "caf\u00e9")
                       + b"0 entry fixed.\nYou would fix 1 entry.\n")
        fixed = self.run_tool("fix", "-r", "-map=map.txt", "top")
        self.assertRun(fixed, 0, counted(1) + rename_lines(deep, "caf\u00c3\u00a9", "caf\u00e9")
                       + b"1 entry fixed.\n")
        self.assertEqual(os.listdir(self.path(deep)), ["caf\u00e9".encode()])
        shown = self.run_tool("show", "-v", deep)
        self.assertRun(shown, 0, shown.out)
        self.assertIn(f"{deep} ...\n".encode(), shown.out)
        self.assertIn("NAME: caf\u00e9 \n".encode(), shown.out)

    @unittest.skipUnless(WINDOWS, "Windows only: the \\\\?\\ form of a path")
    def test_a_directory_given_in_the_long_path_form(self):
        deep = self.deep_tree()
        # Wine shows the Linux root as drive Z:.
        absolute = "\\\\?\\Z:" + os.fsdecode(self.path(deep)).replace("/", "\\")
        shown = self.run_tool("show", absolute)
        self.assertRun(shown, 0, shown.out)
        self.assertIn("NAME: caf\u00c3\u00a9 \n".encode(), shown.out)
        fixed = self.run_tool("fix", "-map=map.txt", absolute)
        self.assertEqual(fixed.status, 0, fixed.out)
        self.assertEqual(os.listdir(self.path(deep)), ["caf\u00e9".encode()])


STATUS_LINE = re.compile(rb"(\d+) entries, (\d+) directories"
                         rb"(?:, (\d+) (renamed|to rename), (\d+) failed)?, \d+\.\d s")


class Progress(Tree):
    def run_with_environment(self, environment, *arguments):
        completed = subprocess.run(
            COMMAND + [os.fsencode(a) for a in arguments], cwd=self.root,
            env=dict(os.environ, **environment), stdin=subprocess.DEVNULL,
            capture_output=True, timeout=60)
        return Result(completed.returncode, from_text_mode(completed.stdout, "stdout"),
                      from_text_mode(completed.stderr, "stderr"))

    def redrawn(self, *arguments):
        """A run whose status line is drawn at every entry, as on a terminal."""
        return self.run_with_environment({"GLYPHMEND_TEST_PROGRESS": "1"}, *arguments)

    def screen(self, written):
        """The lines drawn between carriage returns; the blank that ends them
        must cover the longest."""
        self.assertTrue(written.startswith(b"\r") and written.endswith(b"\r"), written)
        parts = [part for part in written.split(b"\r") if part]
        self.assertGreater(len(parts), 1, written)
        *lines, blank = parts
        self.assertEqual(blank, b" " * max(len(line) for line in lines), written)
        for line in lines:
            self.assertRegex(line, STATUS_LINE)
        return [STATUS_LINE.fullmatch(line).groups() for line in lines]

    def tree(self):
        self.make("top/caf\u00c3\u00a9.txt", "top/plain.txt", "top/a/\u00c3\u00a9t\u00c3\u00a9",
                  "top/a/b/x\u00c3\u00a9", directories=["top/empty"])
        self.write_map(DOUBLE_E)

    def test_standard_output_is_the_same_with_the_line(self):
        self.tree()
        cases = [
            ("show", "-v", "top/a"),
            ("fix", "-r", "-d", "-map=map.txt", "top"),
            ("fix", "-r", "-vv", "-d", "-map=map.txt", "top"),
            ("fix", "-r", "-dots", "-d", "-map=map.txt", "top"),
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                plain = self.run_tool(*arguments)
                logged = self.run_tool("-progress", *arguments)
                redrawn = self.redrawn("-progress", *arguments)
                for result in (logged, redrawn):
                    self.assertEqual((result.status, result.out), (plain.status, plain.out))
                self.assertRegex(logged.err, b"\\A" + STATUS_LINE.pattern + b"\n\\Z")

    def test_off_a_terminal_only_the_final_figures_are_written(self):
        self.tree()
        cases = [
            (("show", "top"), (b"4", b"1", None, None, None)),
            (("show", "top/empty"), (b"0", b"1", None, None, None)),
        ]
        for arguments, figures in cases:
            with self.subTest(arguments=arguments):
                result = self.run_tool("-progress", *arguments)
                self.assertEqual(result.err.count(b"\n"), 1, result.err)
                self.assertNotIn(b"\r", result.err)
                self.assertEqual(STATUS_LINE.fullmatch(result.err[:-1]).groups(), figures)

    def test_off_a_terminal_a_fix_counts_its_renames(self):
        self.tree()
        dry = self.run_tool("fix", "-progress", "-r", "-d", "-map=map.txt", "top")
        self.assertEqual(STATUS_LINE.fullmatch(dry.err[:-1]).groups()[2:],
                         (b"3", b"to rename", b"0"))
        real = self.run_tool("fix", "-progress", "-r", "-map=map.txt", "top")
        self.assertTrue(real.out.endswith(b"3 entry fixed.\n"), real.out)
        self.assertEqual(STATUS_LINE.fullmatch(real.err[:-1]).groups()[2:],
                         (b"3", b"renamed", b"0"))

    def test_a_walk_counts_entries_and_directories_once(self):
        # top holds 4 entries, a 2 and b 1; the real run's restarts, played
        # from memory, look at no entry again.
        self.tree()
        for arguments in (("fix", "-r", "-d", "-map=map.txt", "top"),
                          ("fix", "-r", "-map=map.txt", "top"), ("detect", "-r", "top")):
            with self.subTest(arguments=arguments):
                result = self.run_tool("-progress", *arguments)
                self.assertEqual(STATUS_LINE.fullmatch(result.err[:-1]).groups()[:2],
                                 (b"7", b"4"), result.err)

    def test_on_a_terminal_the_line_grows_and_is_cleared(self):
        self.tree()
        shown = self.screen(self.redrawn("show", "-progress", "top").err)
        self.assertEqual(shown[-1], (b"4", b"1", None, None, None))
        entries = [int(figures[0]) for figures in shown]
        self.assertEqual(entries, sorted(entries))

    def on_a_terminal(self, *arguments):
        """A run whose standard error is a terminal (a pty) and whose status
        line, when there is one, is drawn at every entry: what the terminal
        got, and the run's standard output."""
        leader, follower = pty.openpty()
        try:
            process = subprocess.Popen(
                COMMAND + [os.fsencode(a) for a in arguments], cwd=self.root,
                env=dict(os.environ, GLYPHMEND_TEST_PROGRESS="1"), stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE, stderr=follower)
        finally:
            os.close(follower)
        terminal = b""
        while True:
            try:
                chunk = os.read(leader, 65536)
            except OSError:  # the terminal is gone once the run ends
                break
            if not chunk:
                break
            terminal += chunk
        out = process.stdout.read()
        process.stdout.close()
        os.close(leader)
        return process.wait(timeout=60), terminal, out

    @unittest.skipUnless(LINUX, "Linux only: a pty is no Windows console under Wine")
    def test_on_a_terminal_the_line_is_there_unless_turned_off(self):
        self.tree()
        fix = ("fix", "-r", "-d", "-map=map.txt", "top")
        plain = self.run_tool(*fix)
        for switches, drawn in (((), True), (("-progress",), True), (("-progress=off",), False)):
            with self.subTest(switches=switches):
                status, terminal, out = self.on_a_terminal(*switches, *fix)
                self.assertEqual((status, out), (plain.status, plain.out))
                if drawn:
                    shown = self.screen(terminal.replace(b"\r\n", b"\n"))
                    self.assertEqual(shown[-1][:4], (b"7", b"4", b"3", b"to rename"))
                else:
                    self.assertEqual(terminal, b"")
        # Off a terminal, nothing unless asked for.
        for switches in ((), ("-progress=off",)):
            with self.subTest(pipe=switches):
                self.assertEqual(self.redrawn(*switches, *fix).err, b"")

    def test_commands_that_walk_nothing_write_no_line(self):
        for arguments in (("help", "-progress"), ("-progress", "--version"), ("-progress", "X")):
            with self.subTest(arguments=arguments):
                result = self.redrawn(*arguments)
                self.assertNotIn(b"entries", result.err)


if __name__ == "__main__":
    unittest.main()
