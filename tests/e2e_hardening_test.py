"""End-to-end tests of what reaches the terminal from hostile names and
arguments, of the names that Windows would take for something else, of long
case-only renames, and of the order of standard output and standard error."""

import os
import re
import subprocess
import unittest

from e2e_test import (COMMAND, LINUX, WINDOWS, Tree, counted, from_text_mode, rename_lines,
                      report)

# The printable characters that WideCharToMultiByte turns into a control byte
# (0x01-0x1F, 0x7F) for each OEM code page, by its table or by best fit: found
# by converting every character of the Basic Multilingual Plane under Wine.
GLYPHS_AT_CONTROL_POSITIONS = {
    "437": "\u00a4\u00a7\u00b6\u2022\u203c\u20dd\u2190\u2191\u2192\u2193\u2194\u2195\u21a8"
           "\u221f\u2302\u25ac\u25b2\u25ba\u25bc\u25c4\u25cb\u25d8\u25d9\u263a\u263b\u263c"
           "\u2640\u2642\u2660\u2663\u2665\u2666\u266a\u266b\u3007",
    "850": "\u2022\u2024\u203c\u2190\u2191\u2192\u2193\u2194\u2195\u21a8\u2219\u221f\u2302"
           "\u25ac\u25b2\u25ba\u25bc\u25c4\u25cb\u25d8\u25d9\u263a\u263b\u263c\u2640\u2642"
           "\u2660\u2663\u2665\u2666\u266a\u266b",
    "852": "\u00b6\u00b7\u2022\u2024\u2026\u203c\u2190\u2191\u2192\u2193\u2194\u2195\u21a8"
           "\u2219\u221f\u22c5\u2302\u25ac\u25b2\u25ba\u25bc\u25c4\u25cb\u25d8\u25d9\u263a"
           "\u263b\u263c\u2640\u2642\u2660\u2663\u2665\u2666\u266a\u266b\u30fb",
    "866": "\u00a7\u00b6\u2022\u203c\u2190\u2191\u2192\u2193\u2194\u2195\u21a8\u221f\u2302"
           "\u25ac\u25b2\u25ba\u25bc\u25c4\u25cb\u25d8\u25d9\u263a\u263b\u263c\u2640\u2642"
           "\u2660\u2663\u2665\u2666\u266a\u266b",
}

CONTROL_BYTE = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]")


class ControlBytesOfCodePages(Tree):
    """A name of glyphs that a code page keeps at its control positions."""

    def glyph_names(self, code_page):
        glyphs = GLYPHS_AT_CONTROL_POSITIONS[code_page]
        self.make("d/x" + glyphs)
        self.write_map("0,120=>0,121;")  # x -> y
        return b"x" + b"?" * len(glyphs), b"y" + b"?" * len(glyphs)

    def assertNoControlByte(self, output):
        self.assertIsNone(CONTROL_BYTE.search(output), output)

    def test_show(self):
        for code_page in GLYPHS_AT_CONTROL_POSITIONS:
            with self.subTest(code_page=code_page):
                shown, _ = self.glyph_names(code_page)
                result = self.run_tool("show", "-vv", "-i", "-ccp=" + code_page, "d")
                self.assertEqual(result.status, 0)
                self.assertIn(b"\nNAME: " + shown + b" \n", result.out)
                self.assertIn(b"|02    ?|", result.out)
                self.assertNoControlByte(result.out)
                os.remove(self.path("d/x" + GLYPHS_AT_CONTROL_POSITIONS[code_page]))

    def test_dry_run_and_real_run(self):
        for code_page in GLYPHS_AT_CONTROL_POSITIONS:
            for dry in (True, False):
                with self.subTest(code_page=code_page, dry=dry):
                    old, new = self.glyph_names(code_page)
                    switches = ["-d"] if dry else []
                    result = self.run_tool("fix", "-v", "-ccp=" + code_page, *switches,
                                           "-map=map.txt", "d")
                    self.assertEqual(result.status, 0)
                    self.assertIn(b'd ...\nRename in "d"\n "' + old + b'" -> "' + new + b'"\n',
                                  result.out)
                    self.assertNoControlByte(result.out)
                    glyphs = GLYPHS_AT_CONTROL_POSITIONS[code_page]
                    left = "x" if dry else "y"
                    self.assertEqual(os.listdir(self.path("d")), [(left + glyphs).encode()])
                    os.remove(self.path("d/" + left + glyphs))


# Texts of the command line with control characters in them, and what the
# program shows of them. The C1 controls are ones that the Windows-1252
# arguments of Wine keep, so that both builds see them.
HOSTILE_ARGUMENTS = [
    ("d\x1b]0;T\x07", "d?]0;T?"),
    ("a\rb\x7fc\x1b[2J", "a?b?c?[2J"),
    ("c1\x81\x8d\x9dx", "c1???x"),
    ("bidi\u202ex\u2066y", "bidi?x?y"),
]


class ArgumentsInMessages(Tree):
    def test_parameter_report(self):
        for text, shown in HOSTILE_ARGUMENTS:
            with self.subTest(text=text):
                result = self.run_tool("show", "-v", "-map=" + text, text)
                self.assertEqual(result.status, 1)  # there is no such directory
                self.assertTrue(result.out.startswith(report("show", shown, shown)), result.out)

    def test_unknown_command_and_unknown_switch(self):
        for text, shown in HOSTILE_ARGUMENTS:
            with self.subTest(text=text):
                self.assertRun(self.run_tool(text), 1,
                               err=b"Error, unknown command: " + shown.encode() + b"\n")
                self.assertRun(self.run_tool("show", "-" + text), 1,
                               err=b'Error, unknown switch: "-' + shown.encode() + b'"\n')

    @unittest.skipUnless(LINUX, "Linux only: arguments reach Windows in its ANSI code page")
    def test_other_bytes_pass_as_they_came(self):
        cases = [
            (b"caf\xc3\xa9", b"caf\xc3\xa9"),
            (b"raw\xe9\xff", b"raw\xe9\xff"),
            (b"nbsp\xc2\xa0\xe2\x80\xaf", b"nbsp\xc2\xa0\xe2\x80\xaf"),
            (b"raw c1 \x9b[2J", b"raw c1 ?[2J"),
            (b"nel\xc2\x85 alm\xd8\x9c", b"nel? alm?"),
        ]
        for text, shown in cases:
            with self.subTest(text=text):
                self.assertRun(self.run_tool(text), 1,
                               err=b"Error, unknown command: " + shown + b"\n")


class OrderOfStreams(Tree):
    def run_merged(self, *arguments):
        """Runs with standard error joined to standard output, as 2>&1 does."""
        completed = subprocess.run(
            COMMAND + [os.fsencode(a) for a in arguments], cwd=self.root,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            timeout=60)
        return completed.returncode, from_text_mode(completed.stdout, "output")

    def test_report_comes_before_the_unknown_command(self):
        self.assertEqual(self.run_merged("-v", "-map=m", "bogus"),
                         (1, report("bogus", ".", "m") + b"Error, unknown command: bogus\n"))


@unittest.skipUnless(WINDOWS, "Windows only: these names are ordinary on Linux")
class NamesThatWindowsTakesForSomethingElse(Tree):
    # X (0,88) becomes the unit; the name shows as the walker prints it.
    CASES = [
        ("0,58", "a:b"), ("0,60", "a<b"), ("0,62", "a>b"), ("0,34", 'a"b'),
        ("0,124", "a|b"), ("0,63", "a?b"), ("0,42", "a*b"), ("0,1", "a?b"),
        ("0,31", "a?b"),
    ]

    def test_a_forbidden_unit_is_refused_like_a_separator(self):
        self.make("d/aXb")
        for unit, shown in self.CASES:
            with self.subTest(unit=unit):
                self.write_map(f"0,88=>{unit};")
                self.assertRun(self.run_tool("fix", "-map=map.txt", "d"), 1,
                               counted(1) + rename_lines("d", "aXb", shown)
                               + b"Error on rename! ErrNo:22 ")
                self.assertEqual(os.listdir(self.path("d")), [b"aXb"])

    def test_a_final_dot_or_blank_is_refused(self):
        self.make("d/abX", "d/a.b.cX")
        for unit, end in (("0,46", "."), ("0,32", " ")):
            with self.subTest(end=end):
                self.write_map(f"0,88=>{unit};")
                result = self.run_tool("fix", "-map=map.txt", "d")
                self.assertEqual(result.status, 1)
                self.assertTrue(result.out.endswith(b"Error on rename! ErrNo:22 "), result.out)
                self.assertEqual(sorted(os.listdir(self.path("d"))), [b"a.b.cX", b"abX"])

    # "_" becomes ".", "!", "@" and "+" the superscripts 1, 2 and 3, and "#"
    # ends the name.
    DEVICE_MAP = ("0,95=>0,46;", "0,33=>0,185;", "0,64=>0,178;", "0,43=>0,179;", "0,35=>0,0;")
    DEVICES = [("aux_txt", "aux.txt"), ("COM!", "COM\u00b9"), ("lpt@_tar_gz", "lpt\u00b2.tar.gz"),
               ("Com+", "Com\u00b3"), ("CON#x", "CON"), ("nul _txt", "nul .txt"),
               ("COM0_log", "COM0.log"), ("LpT9#", "LpT9"), ("prn#", "prn")]
    NOT_DEVICES = [("console_txt", "console.txt"), ("com10_txt", "com10.txt"),
                   ("xaux_txt", "xaux.txt"), ("COM!!", "COM\u00b9\u00b9"), ("LPT_1", "LPT.1")]

    def test_device_names_are_refused_before_the_rename(self):
        self.make(*["d/" + old for old, _ in self.DEVICES + self.NOT_DEVICES])
        self.write_map(*self.DEVICE_MAP)
        result = self.run_tool("fix", "-k", "-map=map.txt", "d")
        self.assertEqual((result.status, result.err), (1, b""), result.out)
        for old, new in self.DEVICES:
            self.assertIn(rename_lines("d", old, new) + b"Error on rename! ErrNo:22 ", result.out)
        for old, new in self.NOT_DEVICES:
            self.assertIn(rename_lines("d", old, new), result.out)
            self.assertNotIn(rename_lines("d", old, new) + b"Error", result.out)
        self.assertTrue(result.out.endswith(
            f"{len(self.NOT_DEVICES)} entry fixed.\n{len(self.DEVICES)} entry failed.\n".encode()),
            result.out)
        self.assertEqual(sorted(os.listdir(self.path("d"))),
                         sorted([os.fsencode(old) for old, _ in self.DEVICES]
                                + [os.fsencode(new) for _, new in self.NOT_DEVICES]))

    def test_a_device_name_stops_a_run_without_keep_going(self):
        self.make("d/aux_txt")
        self.write_map(*self.DEVICE_MAP)
        self.assertRun(self.run_tool("fix", "-map=map.txt", "d"), 1,
                       counted(len(self.DEVICE_MAP)) + rename_lines("d", "aux_txt", "aux.txt")
                       + b"Error on rename! ErrNo:22 ")
        self.assertEqual(os.listdir(self.path("d")), [b"aux_txt"])

    def test_inner_dots_and_blanks_are_ordinary(self):
        self.make("d/aXbYc")
        self.write_map("0,88=>0,46;", "0,89=>0,32;")
        self.assertEqual(self.run_tool("fix", "-map=map.txt", "d").status, 0)
        self.assertEqual(os.listdir(self.path("d")), [b"a.b c"])


@unittest.skipUnless(WINDOWS, "Windows only: names differ only by case there")
class LongCaseOnlyRenames(Tree):
    def test_names_up_to_the_longest_rename(self):
        for length in (244, 250, 255):
            with self.subTest(length=length):
                self.make("d/" + "A" * length)
                self.write_map("0,65=>0,97;")
                self.assertRun(self.run_tool("fix", "-map=map.txt", "d"), 0,
                               counted(1) + rename_lines("d", "A" * length, "a" * length)
                               + b"1 entry fixed.\n")
                self.assertEqual(os.listdir(self.path("d")), [b"a" * length])
                os.remove(self.path("d/" + "a" * length))

    def test_a_taken_temporary_name_is_passed_over(self):
        # The detour's name ends in a number where the name ends.
        self.make("d/xAB", "d/x00", "d/x01")
        self.write_map("0,65=>0,97;", "0,66=>0,98;")
        before = self.snapshot()
        self.assertEqual(self.run_tool("fix", "-map=map.txt", "d").status, 0)
        after = self.snapshot()
        self.assertEqual(after.pop(os.path.join(b"d", b"xab")),
                         before.pop(os.path.join(b"d", b"xAB")))
        self.assertEqual(after, before)

    def test_a_surrogate_pair_at_the_end_stays_whole(self):
        name = "A" * 200 + "\U0001f600"
        self.make("d/" + name)
        self.write_map("0,65=>0,97;")
        self.assertEqual(self.run_tool("fix", "-map=map.txt", "d").status, 0)
        self.assertEqual(os.listdir(self.path("d")), [("a" * 200 + "\U0001f600").encode()])


if __name__ == "__main__":
    unittest.main()
