"""End-to-end tests: the built program on real temporary directories.

The command under test comes from GLYPHMEND_COMMAND (for instance the native
binary, or "wine64 build/windows/glyphmend.exe"). With GLYPHMEND_PLATFORM set
to "windows" every line end must be CR LF; it is checked and then compared as
on Linux, so both builds must print the same bytes.
"""

import hashlib
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

COMMAND = shlex.split(os.environ.get("GLYPHMEND_COMMAND", "glyphmend"))
WINDOWS = os.environ.get("GLYPHMEND_PLATFORM", "linux") == "windows"
LINUX = not WINDOWS

HELP = (
    "Glyphmend - NTFS file/directory name encoding corrector utility\n\n"
    "  Usage: glyphmend <command> [switches] <directory>...\n"
    "    \n"
    "Commands:\n"
    "  show - List the emtries in the directory\n"
    "    glyphmend show [switches] <DIRECTORY_TO_SHOW>\n"
    "    glyphmend show D:\\myprog\n"
    '    glyphmend show -vv -i -width=90 "C:\\My data\\store"\n'
    "  fix - Fix the entries in the directory according to the map file\n"
    "    glyphmend fix [switches] -map=<MAPFILE> <DIRECTORY_TO_FIX_CONTENT>\n"
    '    glyphmend fix -r -d -map=map.txt "C:\\My data\\store"\n'
    '    glyphmend fix -r -map="D:\\map.txt" -ccp=852 D:\\myprog \n'
    "Switches:\n"
    " -v         - Be verbose\n"
    " -vv        - Be more verbose\n"
    " -i         - Show indexes in show mode.\n"
    " -d         - Dry run, doesn't change anything on filesystem, just print the actions.\n"
    " -r         - Recousive work, processing subdirectories too.\n"
    " -ccp=CODE  - Use this CODE code page in the terminal.\n"
    " -map=MAPF  - Set character mapping file MAPF\n"
    ' -width=COL - Set console character width in "show" mode\n'
    " -h         - Print help\n"
    " -version   - Version and author informations\n"
)

VERSION = (
    "Glyphmend - NTFS file/directory name encoding corrector utility\n"
    "Written by the Glyphmend developers\n"
    "Version: 0.9\n"
    "\n"
)

RULES_LINE = "============================\n"


def report(command, directory, mapfile="", recursive="no", codepage="utf-8 (default)",
           dry="no"):
    return (
        "======== PARAMETERS ========\n"
        f"Command: {command}\nDirectory: {directory}\nMapfile: {mapfile}\n"
        f"Recursive: {recursive}\nConsole codepage: {codepage}\nDry run: {dry}\n"
        "====== END PARAMETERS ======\n"
    ).encode()


def rename_lines(directory, old, new):
    return (f'Rename in "{directory}"\n "{old}" -> "{new}"\n').encode()


def counted(rules):
    return f"{rules} character mappings readed.\n{RULES_LINE}".encode()


class Result:
    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err


def from_text_mode(data, stream):
    """Checks that every line end is CR LF on Windows and gives LF ends."""
    if not WINDOWS:
        return data
    bare = data.replace(b"\r\n", b"")
    assert b"\n" not in bare, f"{stream} has a line end without CR: {data!r}"
    return data.replace(b"\r\n", b"\n")


class Tree(unittest.TestCase):
    """A fresh temporary directory that the program runs in."""

    def setUp(self):
        self._temp = tempfile.TemporaryDirectory(prefix="glyphmend-e2e-")
        self.root = os.fsencode(self._temp.name)

    def tearDown(self):
        self._temp.cleanup()

    def path(self, relative):
        return os.path.join(self.root, os.fsencode(relative))

    def make(self, *files, directories=()):
        for directory in directories:
            os.makedirs(self.path(directory), exist_ok=True)
        for name in files:
            name = os.fsencode(name)
            os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
            with open(self.path(name), "wb") as file:
                file.write(b"content of " + name)

    def write_map(self, *lines, name="map.txt"):
        with open(self.path(name), "w", newline="\n") as file:
            file.write("".join(line + "\n" for line in lines))

    def run_tool(self, *arguments):
        completed = subprocess.run(
            COMMAND + [os.fsencode(a) for a in arguments],
            cwd=self.root, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if WINDOWS and completed.returncode not in (0, 1) and not completed.stdout + completed.stderr:
            # Under a loaded machine Wine now and then fails to start a
            # program, which then prints nothing at all; the program never
            # ends so by itself. Such a run is made once more, and said so.
            print(f"wine printed nothing, status {completed.returncode}: {arguments!r}; again",
                  file=sys.stderr)
            completed = subprocess.run(
                COMMAND + [os.fsencode(a) for a in arguments],
                cwd=self.root, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        return Result(completed.returncode, from_text_mode(completed.stdout, "stdout"),
                      from_text_mode(completed.stderr, "stderr"))

    def snapshot(self, top=b"."):
        """Every entry below top: its relative path and its content hash."""
        entries = {}
        base = self.path(top)
        for directory, subdirectories, files in os.walk(base):
            for name in subdirectories:
                entries[os.path.relpath(os.path.join(directory, name), base)] = "dir"
            for name in files:
                with open(os.path.join(directory, name), "rb") as file:
                    entries[os.path.relpath(os.path.join(directory, name), base)] = (
                        hashlib.sha256(file.read()).hexdigest())
        return entries

    def assertRun(self, result, status, out=b"", err=b""):
        self.assertEqual(result.out, out)
        self.assertEqual(result.err, err)
        self.assertEqual(result.status, status)


class CommandLine(Tree):
    def test_help_and_version(self):
        cases = [
            ((), HELP),
            (("-h",), HELP),
            (("show", "-help", "-X"), HELP),
            (("help", "dir"), HELP),
            (("-version",), VERSION),
            (("version", "-r"), VERSION),
            (("about",), VERSION),
        ]
        for arguments, text in cases:
            with self.subTest(arguments=arguments):
                self.assertRun(self.run_tool(*arguments), 0, text.encode())

    def test_errors(self):
        cases = [
            (("-X", "-h"), 'Error, unknown switch: "-X"\n'),
            (("-Show",), 'Error, unknown switch: "-Show"\n'),
            (("-ccp",), "Error, Console codepage must specified with = sign ( -ccp=1250 )\n"),
            (("-ccpx",), "Error, Console codepage must specified with = sign ( -ccp=1250 )\n"),
            (("-mapfile=x",),
             "Error, Character map file must specified with = sign ( -map=file.txt )\n"),
            (("-width",), "Error, Console width must specified with = sign ( -width=90 )\n"),
            (("help", "a", "b"), "Error, too much parameter passed.\n"),
            (("Show",), "Error, unknown command: Show\n"),
            (("-r",), "Error, unknown command: \n"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.assertRun(self.run_tool(*arguments), 1, err=message.encode())

    def test_report_comes_before_an_unknown_command(self):
        self.assertRun(self.run_tool("-v"), 1, report("", "."), b"Error, unknown command: \n")

    def test_parameter_report(self):
        self.make(directories=["data"])
        self.write_map()
        result = self.run_tool("fix", "-v", "-r", "-map=map.txt", "data\\")
        self.assertRun(result, 0, report("fix", "data", "map.txt", "yes") + counted(0)
                       + b"data ...\n0 entry fixed.\n")

    def test_report_shows_the_code_page_and_the_trimmed_directory(self):
        self.make(directories=["d"])
        cases = [
            (("-ccp=852",), "852"),
            (("-ccp=65001",), "utf-8 (default)"),
            (("-ccp=", "-ccp=x"), "utf-8 (default)"),
        ]
        for switches, shown in cases:
            with self.subTest(switches=switches):
                result = self.run_tool("show", "-v", "-d", "d//\\", *switches)
                self.assertTrue(result.out.startswith(report("show", "d", codepage=shown,
                                                             dry="yes")), result.out)
                self.assertEqual(result.status, 0)


SHOW_EXAMPLE = (
    "data ...\n"
    "===============================\n"
    "TYPE: File \n"
    "LEN : 5 \n"
    "NAME: caf\u00c3\u00a9 \n"
    "INDX-1:01    c|02    a|03    f|\n"
    "CODE-1:  0, 99|  0, 97|  0,102|\n"
    "HEXA-1:x00,x63|x00,x61|x00,x66|\n"
    "CHAR-1:___,c  |___,a  |___,f  |\n"
    "INDX-2:04    \u00c3|05    \u00a9|\n"
    "CODE-2:  0,195|  0,169|\n"
    "HEXA-2:x00,xc3|x00,xa9|\n"
    "CHAR-2:___,___|___,___|\n"
).encode("utf-8")


class Show(Tree):
    def test_worked_example(self):
        self.make("data/caf\u00c3\u00a9")
        self.assertRun(self.run_tool("show", "-vv", "-i", "-width=31", "data"), 0,
                       report("show", "data") + SHOW_EXAMPLE)

    def test_quiet_listing_of_a_subdirectory(self):
        self.make(directories=["data/ab"])
        self.assertRun(self.run_tool("show", "-width=14", "data"), 0,
                       b"=======\nTYPE: Directory \nNAME: ab \n"
                       b"CODE-1:  0, 97|\nCHAR-1:___,a  |\nCODE-2:  0, 98|\nCHAR-2:___,b  |\n")

    def test_unreadable_directory(self):
        self.make("file")
        for directory in ("missing", "file"):
            with self.subTest(directory=directory):
                self.assertRun(self.run_tool("show", directory), 1,
                               f"Error, reading directory: {directory}\n".encode())

    def test_each_half_of_a_surrogate_pair_prints_as_the_substitute(self):
        self.make("data/x\U0001f600")
        result = self.run_tool("show", "-i", "-v", "data")
        self.assertIn("LEN : 3 \nNAME: x\U0001f600 \n".encode(), result.out)
        self.assertIn("INDX-1:01    x|02    \ufffd|03    \ufffd|\n".encode(), result.out)
        self.assertIn(b"CODE-1:  0,120|216, 61|222,  0|\n", result.out)

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold raw bytes")
    def test_raw_byte_shows_as_an_escape_unit(self):
        self.make(b"data/caf\xe9")
        result = self.run_tool("show", "-width=79", "data")
        self.assertRun(result, 0,
                       "=" .encode() * 79 + b"\nTYPE: File \nNAME: caf\xef\xbf\xbd \n"
                       b"CODE-1:  0, 99|  0, 97|  0,102|220,233|\n"
                       b"CHAR-1:___,c  |___,a  |___,f  |___,___|\n")

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold C0 controls")
    def test_control_characters_never_reach_the_terminal(self):
        self.make(b"data/x\x1b]0;owned\x07")
        result = self.run_tool("show", "-i", "data")
        self.assertNotIn(b"\x1b", result.out)
        self.assertNotIn(b"\x07", result.out)
        self.assertIn(b"NAME: x?]0;owned? \n", result.out)
        self.assertIn(b"|  0, 27|", result.out)


class Fix(Tree):
    DOUBLE_E = "0,195,0,169=>0,233;"  # "Ã©" -> "é"

    def test_worked_example_of_the_listing(self):
        self.make(directories=["empty"])
        self.write_map("0,65=>0,97;", "0,195,0,169=>0,233;")
        self.assertRun(self.run_tool("fix", "-vv", "-d", "-map=map.txt", "empty"), 0,
                       report("fix", "empty", "map.txt", dry="yes") + counted(2)
                       + b"1: dec 0,195,0,169 -> 0,233 hex x0,xc3,x0,xa9 -> x0,xe9\n"
                       + b"2: dec 0,65 -> 0,97 hex x0,x41 -> x0,x61\n" + RULES_LINE.encode()
                       + b"empty ...\n0 entry fixed.\nYou would fix 0 entry.\n")

    def tree(self):
        self.make("top/caf\u00c3\u00a9.txt", "top/plain.txt",
                  "top/r\u00c3\u00a9sum\u00c3\u00a9/\u00c3\u00a9t\u00c3\u00a9.txt",
                  "top/r\u00c3\u00a9sum\u00c3\u00a9/ok.txt", directories=["top/empty"])
        self.write_map(self.DOUBLE_E)

    def test_recursive_dry_run_reports_and_changes_nothing(self):
        self.tree()
        before = self.snapshot()
        result = self.run_tool("fix", "-r", "-d", "-map=map.txt", "top")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.err, b"")
        self.assertTrue(result.out.startswith(counted(1)))
        self.assertTrue(result.out.endswith(b"0 entry fixed.\nYou would fix 3 entry.\n"))
        for line in (rename_lines("top", "caf\u00c3\u00a9.txt", "caf\u00e9.txt"),
                     rename_lines("top", "r\u00c3\u00a9sum\u00c3\u00a9", "r\u00e9sum\u00e9"),
                     rename_lines("top/r\u00c3\u00a9sum\u00c3\u00a9", "\u00c3\u00a9t\u00c3\u00a9.txt",
                                  "\u00e9t\u00e9.txt")):
            self.assertIn(line, result.out)
        self.assertEqual(self.snapshot(), before)

    def test_recursive_real_run_repairs_the_tree_and_keeps_every_content(self):
        self.tree()
        before = self.snapshot()
        result = self.run_tool("fix", "-r", "-map=map.txt", "top")
        self.assertEqual(result.status, 0)
        self.assertTrue(result.out.endswith(b"3 entry fixed.\n"), result.out)
        after = self.snapshot()
        repaired = {name.replace("\u00c3\u00a9".encode(), "\u00e9".encode()): value for name, value in before.items()}
        self.assertEqual(after, repaired)
        self.assertEqual(self.run_tool("fix", "-r", "-map=map.txt", "top").out,
                         counted(1) + b"0 entry fixed.\n")

    def test_two_entries_with_the_same_new_name(self):
        self.make("d/caf\u00c3\u00a9", "d/caf\u00e9")
        self.write_map(self.DOUBLE_E)
        before = self.snapshot()
        result = self.run_tool("fix", "-map=map.txt", "d")
        self.assertRun(result, 1, counted(1) + rename_lines("d", "caf\u00c3\u00a9", "caf\u00e9")
                       + b"Error on rename! ErrNo:17 (Target file exists)")
        self.assertEqual(self.snapshot(), before)

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold raw bytes")
    def test_raw_byte_repaired_by_an_escape_rule(self):
        self.make(b"d/caf\xe9")
        self.write_map("220,233=>0,233;")
        result = self.run_tool("fix", "-map=map.txt", "d")
        self.assertRun(result, 0, counted(1) + b'Rename in "d"\n "caf\xef\xbf\xbd" -> "caf\xc3\xa9"\n'
                       + b"1 entry fixed.\n")
        self.assertEqual(os.listdir(self.path("d")), ["caf\u00e9".encode()])

    def test_dots_mark_each_pass(self):
        self.make("d/caf\u00c3\u00a9")
        self.write_map(self.DOUBLE_E)
        self.assertRun(self.run_tool("fix", "-dots", "-map=map.txt", "d"), 0,
                       counted(1) + b".\n" + rename_lines("d", "caf\u00c3\u00a9", "caf\u00e9")
                       + b".\n1 entry fixed.\n")

    def test_a_missing_map_and_a_missing_directory_are_reported(self):
        result = self.run_tool("fix", "-map=", "-d", "missing")
        self.assertRun(result, 1, counted(0) + b"Error, reading directory: missing\n"
                       b"0 entry fixed.\nYou would fix 0 entry.\n", b"Cannot open file: \n")

    def test_rules_that_never_settle_rename_nothing(self):
        self.make("d/xA")
        self.write_map("0,65=>0,66;", "0,66=>0,65;")
        before = self.snapshot()
        self.assertRun(self.run_tool("fix", "-map=map.txt", "d"), 1,
                       counted(2) + rename_lines("d", "xA", "xB")
                       + b'Error, rules never settle: "xA"\n')
        self.assertEqual(self.snapshot(), before)

    def test_a_new_name_with_a_separator_is_refused(self):
        self.make("d/aXb")
        self.write_map("0,88=>0,47;")  # X -> /
        self.assertRun(self.run_tool("fix", "-map=map.txt", "d"), 1,
                       counted(1) + rename_lines("d", "aXb", "a/b") + b"Error on rename! ErrNo:22 ")
        self.assertEqual(os.listdir(self.path("d")), [b"aXb"])

    @unittest.skipUnless(LINUX, "Linux only: the backslash is a separator on Windows")
    def test_a_backslash_is_an_ordinary_unit_on_linux(self):
        self.make("d/aXb")
        self.write_map("0,88=>0,92;")  # X -> backslash
        self.assertEqual(self.run_tool("fix", "-map=map.txt", "d").status, 0)
        self.assertEqual(os.listdir(self.path("d")), [b"a\\b"])

    @unittest.skipUnless(WINDOWS, "Windows only: the backslash is a separator there")
    def test_a_backslash_in_a_new_name_is_refused(self):
        self.make("d/aXb")
        self.write_map("0,88=>0,92;")
        result = self.run_tool("fix", "-map=map.txt", "d")
        self.assertEqual(result.status, 1)
        self.assertTrue(result.out.endswith(b"Error on rename! ErrNo:22 "), result.out)

    def link_tree(self, link_name):
        self.make("d/target/caf\u00c3\u00a9")
        os.symlink("target", self.path("d/" + link_name))
        self.write_map(self.DOUBLE_E)

    def test_a_symbolic_link_to_a_directory_is_never_entered(self):
        # Wine shows a Linux symbolic link with 0x410: a reparse point.
        self.link_tree("link")
        result = self.run_tool("fix", "-r", "-v", "-map=map.txt", "d")
        self.assertEqual(result.status, 0)
        self.assertIn(b"d/target ...\n", result.out)
        self.assertNotIn(b"d/link ...", result.out)
        self.assertEqual(result.out.count(b'Rename in "'), 1)
        self.assertEqual(os.readlink(self.path("d/link")), b"target")

    @unittest.skipIf(WINDOWS, "Wine 8.0 moves the directory that a symbolic link points to "
                     "instead of the link itself, on every rename call")
    def test_a_symbolic_link_is_renamed_itself(self):
        self.link_tree("l\u00c3\u00a9")
        result = self.run_tool("fix", "-r", "-v", "-map=map.txt", "d")
        self.assertEqual(result.status, 0)
        self.assertIn(rename_lines("d", "l\u00c3\u00a9", "l\u00e9"), result.out)
        self.assertNotIn(b"d/l\xc3\xa9 ...", result.out)
        self.assertEqual(os.readlink(self.path("d/l\u00e9")), b"target")
        self.assertEqual(os.listdir(self.path("d/target")), ["caf\u00e9".encode()])

    def test_console_code_pages(self):
        self.make("d/\u0141\u00f3d\u017a", "e/\u041f\u0440\u0438")
        cases = [
            ("1250", "d", b"\xa3\xf3d\x9f"),
            ("852", "d", b"\x9d\xa2d\xab"),
            ("866", "e", b"\x8f\xe0\xa8"),
            ("437", "e", b"???"),
        ]
        for code_page, directory, name in cases:
            with self.subTest(code_page=code_page):
                result = self.run_tool("show", "-ccp=" + code_page, directory)
                self.assertIn(b"NAME: " + name + b" \n", result.out)

    def test_a_line_longer_than_the_console_buffer_is_cut_at_a_whole_character(self):
        euros = "\u20ac" * 85  # 255 bytes, the longest name Linux holds
        self.make(f"d/{euros}/{euros}/f")
        result = self.run_tool("fix", "-r", "-v", "-map=map.txt", "d")
        # "d/", a name, "/" and 84 of the second name's 85 characters: 510 bytes.
        cut = ("d/" + euros + "/" + "\u20ac" * 84).encode()
        self.assertIn(b"\n" + cut + b" ...\n", result.out)

    @unittest.skipUnless(WINDOWS, "Windows only: the runtime expands wildcards in arguments")
    def test_wildcards_in_arguments_are_expanded(self):
        self.make("data/file")
        result = self.run_tool("show", "-v", "da*")
        self.assertTrue(result.out.startswith(report("show", "data")), result.out)
        self.assertIn(b"NAME: file \n", result.out)

    @unittest.skipUnless(WINDOWS, "Windows only: names differ only by case there")
    def test_a_case_only_rename(self):
        self.make("d/A")
        self.write_map("0,65=>0,97;")
        self.assertRun(self.run_tool("fix", "-map=map.txt", "d"), 0,
                       counted(1) + rename_lines("d", "A", "a") + b"1 entry fixed.\n")
        self.assertEqual(os.listdir(self.path("d")), [b"a"])

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold raw bytes")
    def test_raw_bytes_are_cut_at_a_whole_replacement_character(self):
        self.make(b"d/" + b"\xff" * 255)
        result = self.run_tool("show", "d")
        self.assertIn(b"NAME: " + "\ufffd".encode() * 170 + b" \n", result.out)


if __name__ == "__main__":
    unittest.main()
