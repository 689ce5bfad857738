"""End-to-end: whole-name recoding (fix -recode=KIND) and detect."""

import os
import subprocess
import unittest

from e2e_test import COMMAND, LINUX, RULES_LINE, WINDOWS, Tree, rename_lines


def recoding(sentence):
    return f"{sentence}\n{RULES_LINE}".encode()


WESTERN = recoding("Recoding names written in UTF-8 and read as CP1252.")


def listed(tree, directory):
    return sorted(os.fsdecode(name) for name in os.listdir(tree.path(directory)))


class RecodeCommandLine(Tree):
    def test_errors(self):
        cases = [
            (("fix", "-recode"),
             "Error, Recoding kind must specified with = sign ( -recode=utf8-as-cp1252 )\n"),
            (("fix", "-recodex"),
             "Error, Recoding kind must specified with = sign ( -recode=utf8-as-cp1252 )\n"),
            (("fix", "-map=m.txt", "-recode=utf8-as-cp1252"),
             "Error, -recode and -map cannot be used together.\n"),
            (("fix", "-recode=utf8-as-cp1252", "-map="),
             "Error, -recode and -map cannot be used together.\n"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.assertRun(self.run_tool(*arguments), 1, err=message.encode())

    def test_an_unknown_kind_is_an_error_before_anything_else(self):
        # The lines after the first say which kinds there are.
        for kind in ("utf8-as-cp9999", "cp1252-read-as-cp1252", ""):
            with self.subTest(kind=kind):
                result = self.run_tool("fix", f"-recode={kind}")
                self.assertEqual((result.status, result.out), (1, b""))
                self.assertTrue(result.err.startswith(
                    f'Error, unknown recoding kind: "{kind}"\n'.encode()), result.err)

    def test_raw_kinds_need_names_stored_as_bytes(self):
        result = self.run_tool("fix", "-d", "-recode=raw-cp1251", ".")
        if WINDOWS:
            self.assertRun(result, 1, err=b'Error, raw kinds need names stored as bytes, as on '
                                          b'Linux: "raw-cp1251"\n')
        else:
            self.assertEqual(result.status, 0)

    def test_help_comes_before_a_bad_kind_only_when_it_stands_first(self):
        self.assertEqual(self.run_tool("-h", "-recode=nonsense").status, 0)
        self.assertEqual(self.run_tool("-recode=nonsense", "-h").status, 1)


class Recode(Tree):
    def test_repairs_names_and_leaves_correct_ones_alone(self):
        self.make("d/cafÃ©.txt", "d/MÃ¼nchen", "d/NESTLÉ®", "d/MARQUÉ…", "d/café au lait",
                  "d/â‚¬ 100", directories=["d/Ã…ngstrÃ¶m"])
        result = self.run_tool("fix", "-r", "-recode=utf8-as-cp1252", "d")
        self.assertEqual(result.status, 0, result.err)
        self.assertTrue(result.out.startswith(WESTERN), result.out)
        self.assertTrue(result.out.endswith(b"4 entry fixed.\n"), result.out)
        for old, new in (("cafÃ©.txt", "café.txt"), ("MÃ¼nchen", "München"),
                         ("â‚¬ 100", "€ 100"), ("Ã…ngstrÃ¶m", "Ångström")):
            self.assertIn(rename_lines("d", old, new), result.out)
        self.assertEqual(listed(self, "d"), sorted(["café.txt", "München", "NESTLÉ®", "MARQUÉ…",
                                                    "café au lait", "€ 100", "Ångström"]))

    def test_a_name_broken_twice_comes_back_layer_by_layer(self):
        self.make("d/cafÃƒÂ©")
        dry = self.run_tool("fix", "-d", "-recode=utf8-as-cp1252", "d")
        self.assertEqual(dry.out, WESTERN + rename_lines("d", "cafÃƒÂ©", "cafÃ©")
                         + b"0 entry fixed.\nYou would fix 1 entry.\n")
        real = self.run_tool("fix", "-recode=utf8-as-cp1252", "d")
        self.assertEqual(real.out, WESTERN + rename_lines("d", "cafÃƒÂ©", "cafÃ©")
                         + rename_lines("d", "cafÃ©", "café") + b"2 entry fixed.\n")
        self.assertEqual(listed(self, "d"), ["café"])

    def test_each_kind_names_its_pages(self):
        self.make("d/Dvoøák", "d/РџСЂРёРІРµС‚", "d/“ú–{Œê")
        cases = [
            ("utf8-as-cp1251", "Recoding names written in UTF-8 and read as CP1251.",
             "РџСЂРёРІРµС‚", "Привет"),
            ("cp932-read-as-cp1252", "Recoding names written in CP932 and read as CP1252.",
             "“ú–{Œê", "日本語"),
        ]
        for kind, sentence, old, new in cases:
            with self.subTest(kind=kind):
                result = self.run_tool("fix", "-d", "-recode=" + kind, "d")
                self.assertEqual(result.out, recoding(sentence) + rename_lines("d", old, new)
                                 + b"0 entry fixed.\nYou would fix 1 entry.\n")

    def test_an_existing_name_is_never_replaced(self):
        self.make("d/cafÃ©", "d/café")
        result = self.run_tool("fix", "-recode=utf8-as-cp1252", "d")
        self.assertEqual(result.status, 1)
        self.assertTrue(result.out.endswith(b"(Target file exists)"), result.out)
        self.assertEqual(listed(self, "d"), sorted(["café", "cafÃ©"]))

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold raw bytes")
    def test_raw_names_read_all_their_bytes(self):
        # CP866 "Привет": some of its bytes form UTF-8 by chance.
        raw = "Привет".encode("cp866")
        self.make(b"d/" + raw, b"d/" + "café".encode("cp1252"))
        result = self.run_tool("fix", "-recode=raw-cp866", "d")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(sorted(os.listdir(self.path(b"d"))),
                         sorted([b"caf\xe9", "Привет".encode()]))


class RecodeCodePages(Tree):
    """Bytes that the page read leaves undefined, shown as converters show
    them, and the code pages of the DOS, Mac and ISO families; the same
    repairs on Linux and on Windows."""

    CASES = [
        # "שלום" in UTF-8 read as ISO-8859-8: D7 as "×" (also byte AA), as
        # Windows' U+F7B5; CP1253's AA ("ê") as U+F8F9; CP857's E7 as "ç".
        ("utf8-as-iso-8859-8", "\u00d7\u00a9\u00d7\u009c\u00d7\u0095\u00d7\u009d", "שלום"),
        ("utf8-as-iso-8859-8", "\uf7b5\u00a9\uf7b5\u009c\uf7b5\u0095\uf7b5\u009d", "שלום"),
        ("utf8-as-cp1253", "For\u0393\uf8f9t", "Forêt"),
        ("utf8-as-cp857", "\u00e7\u00a5\u00e8", "羊"),
        ("cp775-read-as-cp1257", "\uf8fcrija", "Īrija"),
        ("cp737-read-as-cp1253", "\u0090\u03b6\u203a\u00a6\uf8f9", "Ρόδος"),
        ("utf8-as-cp1251", "\u0420\ufffd\u0420\u0406\u0420\u00b0\u0420\u0405", "Иван"),
        ("utf8-as-cp737", "\u256c\u03c1\u2567\u0396\u2567\u0398\u256c\u03c7", "Ψυχή"),
        ("utf8-as-cp775", "R\u2500\u00bdga", "Rīga"),
        ("utf8-as-cp861", "\u251c\u20a7\u251c\u2502rsm\u251c\u2562rk", "Þórsmörk"),
        ("utf8-as-cp865", "\u251c\u00e5r\u251c\u2555", "Ærø"),
        ("utf8-as-iso-8859-16", "Bra\u00c8\u0099ov", "Brașov"),
        ("utf8-as-mac-cyrillic",
         "\u2013\u042c\u2013\u040a\u2014\u0411\u2013\u0407\u2013\u2264\u2013\u221e", "Москва"),
        ("utf8-as-iso-8859-11", "\u0e40\u0e18\u0e0a\u0e40\u0e18\u0e07\u0e40\u0e18\u0e11"
         "\u0e40\u0e18\u0e0a\u0e40\u0e18\u0094\u0e40\u0e18\u0e15", "สวัสดี"),
        ("cp861-read-as-cp1252", "\u008d\u00a2rsm\u201drk", "Þórsmörk"),
        ("iso-8859-16-read-as-cp1252", "Bra\u00baov", "Brașov"),
        # CP1258 writes tone marks as marks; the repair is composed (NFC).
        ("cp1258-read-as-cp1252", "Nguy\u00ea\u00den", "Nguy\u1ec5n"),
        # Right names that hold such units stay.
        ("utf8-as-iso-8859-8", "12 × 12 cm", "12 × 12 cm"),
        ("utf8-as-cp857", "Çağ", "Çağ"),
        ("cp1251-read-as-mac-cyrillic", "Москва", "Москва"),
        ("cp865-read-as-cp1252", "Ærø", "Ærø"),
        # U+FFFD for one of several bytes that read as well.
        ("utf8-as-iso-8859-8", "\ufffd\u00a9\ufffd\u009c\ufffd\u0095\ufffd\u009d",
         "\ufffd\u00a9\ufffd\u009c\ufffd\u0095\ufffd\u009d"),
    ]

    def test_undefined_bytes_and_the_new_code_pages(self):
        for index, (kind, broken, meant) in enumerate(self.CASES):
            with self.subTest(kind=kind, broken=broken):
                folder = f"d{index}"
                self.make(f"{folder}/{broken}")
                result = self.run_tool("fix", f"-recode={kind}", folder)
                self.assertEqual(result.status, 0, result.err)
                self.assertEqual(listed(self, folder), [meant])

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold raw bytes")
    def test_raw_names_in_the_new_code_pages(self):
        cases = [
            ("raw-cp1258", "Việt Nam", b"Vi\xea\xf2t Nam"),
            ("raw-mac-cyrillic", "Москва", "Москва".encode("mac_cyrillic")),
            ("raw-cp737", "Ψυχή", "Ψυχή".encode("cp737")),
            ("raw-iso-8859-16", "Țară", "Țară".encode("iso8859_16")),
            # ISO-8859-8 leaves D7 undefined: no Hebrew name holds it.
            ("raw-iso-8859-8", None, b"\xd7\xf9"),
        ]
        for index, (kind, meant, raw) in enumerate(cases):
            with self.subTest(kind=kind):
                folder = f"r{index}"
                self.make(folder.encode() + b"/" + raw)
                result = self.run_tool("fix", f"-recode={kind}", folder)
                self.assertEqual(result.status, 0, result.err)
                expected = [raw] if meant is None else [meant.encode()]
                self.assertEqual(os.listdir(self.path(folder.encode())), expected)


class Detect(Tree):
    def test_report(self):
        self.make("photos/cafÃ©", "photos/MÃ¼nchen", "photos/plain.txt", "photos/x/Ã…ngstrÃ¶m",
                  "photos/x/caf\ufffd", "photos/Cafe\u0301")
        result = self.run_tool("detect", "-r", "photos")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.err, b"")
        out = result.out.decode()
        self.assertTrue(out.startswith(
            "Looked at 7 names in 2 directories; 5 hold characters beyond ASCII.\n\n"
            "Names to repair, by the kind that repairs them:\n utf8-as-cp1252 (or "), out)
        self.assertIn("): 3 names\n", out)
        for old, new in (("cafÃ©", "café"), ("MÃ¼nchen", "München"), ("Ã…ngstrÃ¶m", "Ångström")):
            self.assertIn(f'\n   "{old}" -> "{new}"\n', out)
        self.assertIn("\nTo repair them with that kind, check a dry run, then run it without "
                      "-d:\n glyphmend fix -r -d -recode=utf8-as-cp1252 'photos'\n", out)
        self.assertIn('\nNames that look broken but that no kind repairs: 1\n'
                      ' "photos/x/caf\ufffd"\n', out)
        self.assertIn('\nDecomposed (NFD) names: 1. To compose them, check a dry run of:\n'
                      " glyphmend fix -r -d -map=nfd-to-nfc 'photos'\n \"photos/Cafe\u0301\"\n", out)
        self.assertEqual(listed(self, "photos"),
                         sorted(["cafÃ©", "MÃ¼nchen", "plain.txt", "x", "Cafe\u0301"]))

    def test_the_best_kind_leads(self):
        cases = [
            (["РџСЂРёРІРµС‚", "РљРёС—РІ", "Р С–РІРЅРµ"], "utf8-as-cp1251"),
            (["Î•Î»Î»Î¬Î´Î±", "Î‘Î¸Î®Î½Î±"], "utf8-as-cp1252"),
            (["Ξ•Ξ»Ξ»Ξ¬Ξ΄Ξ±", "Ξ‘ΞΈΞ®Ξ½Ξ±"], "utf8-as-cp1253"),
            (["ÁèÞíá", "ÅëëÜäá"], "cp1253-read-as-cp1252"),
            (["Åα¿óÑΓ", "îÑ¬Ñ½ó"], "cp866-read-as-cp437"),
            (["“ú–{Œê", "“Œ‹ž"], "cp932-read-as-cp1252"),
        ]
        for index, (names, kind) in enumerate(cases):
            with self.subTest(kind=kind):
                folder = f"f{index}"
                self.make(*[f"{folder}/{name}" for name in names])
                out = self.run_tool("detect", folder).out.decode()
                self.assertIn(f" glyphmend fix -d -recode={kind} '{folder}'\n", out)

    def test_the_directory_in_the_command_is_quoted_for_the_shell(self):
        # Neither a POSIX shell nor PowerShell takes anything inside single
        # quotes for anything but itself; on Windows the command is written
        # for PowerShell, where cmd would expand %WINDIR% even in quotes.
        cases = [("my photos", "'my photos'"), ("%WINDIR%", "'%WINDIR%'"),
                 ("a^b!c!", "'a^b!c!'"), ("$(x) `y`", "'$(x) `y`'"),
                 ("it's", "'it'\\''s'" if LINUX else "'it''s'"),
                 ("\u2019s", "'\u2019s'" if LINUX else "'\u2019\u2019s'")]
        if LINUX:
            cases.append(("d\\sub", "'d\\sub'"))
        for directory, argument in cases:
            with self.subTest(directory=directory):
                self.make(directory + "/cafÃ©")
                out = self.run_tool("detect", directory).out.decode()
                self.assertIn(f" glyphmend fix -d -recode=utf8-as-cp1252 {argument}\n", out)

    @unittest.skipUnless(LINUX, "Linux only: Windows names hold no control or raw byte")
    def test_a_directory_that_the_console_cannot_show_is_not_printed(self):
        # A control shows as "?", a glob; a raw byte as U+FFFD, which names
        # another path; so does a character that the console code page lacks.
        untypable = (b" glyphmend fix -d -recode=utf8-as-cp1252 DIRECTORY (the directory given, "
                     b"whose name cannot be typed as the console shows it)\n")
        cases = [(b"x\x01y", ()), (b"x\x1b[2Jy", ()), (b"caf\xe9", ()),
                 ("\u041f\u0440\u0438".encode(), ("-ccp=1252",))]
        for directory, switches in cases:
            with self.subTest(directory=directory):
                self.make(directory + "/cafÃ©".encode())
                result = self.run_tool("detect", *switches, directory)
                self.assertEqual(result.status, 0, result.err)
                self.assertIn(untypable, result.out)
                self.assertNotIn(b"recode=utf8-as-cp1252 '", result.out)

    @unittest.skipUnless(LINUX, "Linux only: the working directory's name holds a control")
    def test_an_absolute_directory_is_given_relative_to_where_the_console_can_show_it(self):
        self.make("w\x01rk/top/cafÃ©")
        working = os.path.join(self.root, b"w\x01rk")
        for cwd, argument in ((working, b"'top'"), (os.path.join(working, b"top"), b"'.'")):
            with self.subTest(cwd=cwd):
                completed = subprocess.run(
                    COMMAND + ["detect", os.path.join(working, b"top")], cwd=cwd,
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertIn(b" glyphmend fix -d -recode=utf8-as-cp1252 " + argument + b"\n",
                              completed.stdout)

    def test_a_directory_that_cannot_be_read_fails_the_run(self):
        self.assertRun(self.run_tool("detect", "missing"), 1,
                       b"Error, reading directory: missing\n"
                       b"Looked at 0 names in 0 directories; 0 hold characters beyond ASCII.\n\n"
                       b"No kind repairs any name.\n")

    def test_nothing_to_repair(self):
        self.make("d/café", "d/plain")
        self.assertRun(self.run_tool("detect", "d"), 0,
                       b"Looked at 2 names in 1 directory; 1 hold characters beyond ASCII.\n\n"
                       b"No kind repairs any name.\n")

    @unittest.skipUnless(LINUX, "Linux only: Windows names cannot hold raw bytes")
    def test_raw_names(self):
        self.make(b"d/" + "Привет".encode("cp1251"), b"d/" + "Москва".encode("cp1251"),
                  "d/caf\ufffd")
        out = self.run_tool("detect", "d").out
        self.assertIn(b" glyphmend fix -d -recode=raw-cp1251 'd'\n", out)
        self.assertIn(b'\nNames that look broken but that no kind repairs: 1\n', out)


if __name__ == "__main__":
    unittest.main()
