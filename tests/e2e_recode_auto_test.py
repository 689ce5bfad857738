"""End-to-end: -recode=auto and the cover that detect reports: a tree that
mixes kinds takes detect, one dry run and one real run, with one journal
that undo takes back."""

import json
import os
import unicodedata
import unittest

from e2e_test import LINUX, RULES_LINE, Tree

AUTO = f"Recoding names by the kinds that repair each folder best.\n{RULES_LINE}".encode()


def utf8_as_cp1252(text):
    out = []
    for byte in text.encode("utf-8"):
        try:
            out.append(bytes([byte]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append(chr(byte))
    return "".join(out)


def cp1251_as_cp1252(text):
    return text.encode("cp1251").decode("cp1252")


# A messy tree: names written in UTF-8 and read as CP1252, Russian names
# written in CP1251 and read as CP1252, raw CP1251 bytes (Linux), decomposed
# names, correct names in eight languages, nested folders.
UTF8_NAMES = {"messy": ["café.txt", "München", "Ångström", "Crème brûlée.docx"],
              "messy/photos": ["Zürich 2019.jpg", "Señor", "Björk"]}
CP1251_NAMES = {"messy/ru": ["Привет", "Москва 2020.doc", "Документы", "Фотографии"]}
RAW_NAMES = {"messy/raw": ["Война и мир", "Ёлка", "Счёт", "Дача"]}
NFD_NAMES = {"messy/mac": ["Résumé", "Noël"]}
CORRECT = {"messy/ok": ["Kraków", "Łódź", "Ελλάδα", "Київ", "İstanbul", "Ærø", "Dvořák",
                        "São Paulo", "Peña"],
           "messy/photos": ["Straße.png", "Ørsted"]}


def tree_of(names, broken):
    return {f"{folder}/{broken(name)}": f"{folder}/{name}"
            for folder, listed in names.items() for name in listed}


def listing(tree, top):
    """Every path below top, as bytes, sorted."""
    found = []
    for folder, directories, files in os.walk(tree.path(top)):
        for name in directories + files:
            found.append(os.path.relpath(os.path.join(folder, name), tree.root))
    return sorted(found)


class MessyTree(Tree):
    def setUp(self):
        super().setUp()
        self.expected = {}
        self.expected.update(tree_of(UTF8_NAMES, utf8_as_cp1252))
        self.expected.update(tree_of(CP1251_NAMES, cp1251_as_cp1252))
        self.expected.update(tree_of(NFD_NAMES, lambda n: unicodedata.normalize("NFD", n)))
        self.expected.update(tree_of(CORRECT, lambda n: n))
        self.make(*self.expected)
        if LINUX:
            for folder, listed in RAW_NAMES.items():
                for name in listed:
                    self.make(os.fsencode(folder) + b"/" + name.encode("cp1251"))
                    self.expected[os.fsencode(folder) + b"/" + name.encode("cp1251")] = (
                        f"{folder}/{name}")
        self.before = listing(self, "messy")

    def test_detect_a_dry_run_and_a_real_run_repair_it_and_undo_takes_it_back(self):
        detect = self.run_tool("detect", "-r", "messy")
        self.assertEqual(detect.status, 0, detect.err)
        out = detect.out.decode()
        self.assertIn("\n utf8-as-cp1252 (or utf8-as-cp1254): 7 names\n", out)
        self.assertIn("\n cp1251-read-as-cp1252: 4 names\n", out)
        if LINUX:
            self.assertIn("\n raw-cp1251: 4 names\n", out)
        self.assertIn("\nTo repair them all, each folder by its own kinds, check a dry run, then "
                      "run it without -d:\n glyphmend fix -r -d -recode=auto 'messy'\n", out)
        self.assertIn("\nDecomposed (NFD) names: 2.", out)
        dry = self.run_tool("fix", "-r", "-d", "-recode=auto", "messy")
        self.assertEqual(dry.status, 0, dry.err)
        self.assertTrue(dry.out.startswith(AUTO), dry.out)
        renamed = 7 + 4 + 2 + (4 if LINUX else 0)
        self.assertTrue(dry.out.endswith(f"You would fix {renamed} entry.\n".encode()), dry.out)
        self.assertEqual(listing(self, "messy"), self.before)
        real = self.run_tool("fix", "-r", "-recode=auto", "-log=messy.jsonl", "messy")
        self.assertEqual(real.status, 0, real.err)
        self.assertTrue(real.out.endswith(f"{renamed} entry fixed.\n".encode()), real.out)
        self.assertEqual(listing(self, "messy"),
                         sorted(os.fsencode(p) for p in set(self.expected.values()) |
                                {"messy/photos", "messy/ru", "messy/mac", "messy/ok"} |
                                ({"messy/raw"} if LINUX else set())))
        with open(self.path("messy.jsonl"), encoding="utf-8") as journal:
            lines = [json.loads(line) for line in journal if line.strip()][1:]
        kinds = sorted(line["recode"] for line in lines)
        self.assertEqual(kinds.count("utf8-as-cp1252"), 7)
        self.assertEqual(kinds.count("cp1251-read-as-cp1252"), 4)
        self.assertEqual(kinds.count("nfd-to-nfc"), 2)
        self.assertEqual(kinds.count("raw-cp1251"), 4 if LINUX else 0)
        undo = self.run_tool("undo", "messy.jsonl")
        self.assertEqual(undo.status, 0, undo.err)
        self.assertEqual(listing(self, "messy"), self.before)

    def test_verbose_says_which_kinds_each_folder_chose(self):
        result = self.run_tool("fix", "-r", "-d", "-v", "-recode=auto", "messy")
        self.assertIn(b'\nKinds for "messy/ru": cp1251-read-as-cp1252 (4 names)\n', result.out)
        self.assertIn(b'\nKinds for "messy": utf8-as-cp1252 (4 names)\n', result.out)
        self.assertIn(b'\nKinds for "messy/mac": nfd-to-nfc (2 names)\n', result.out)
        self.assertNotIn(b'Kinds for "messy/ok"', result.out)


class Auto(Tree):
    def test_a_name_broken_in_part_is_repaired_in_part(self):
        self.make("d/Müller – cafÃ© (2).jpg", "d/Zürich – Ïðèâåò.txt", "d/Señor Dvořák",
                  "d/café und Ã¼ber")
        result = self.run_tool("fix", "-recode=auto", "d")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(sorted(os.listdir(self.path("d"))),
                         sorted(os.fsencode(n) for n in ["Müller – café (2).jpg",
                                                          "Zürich – Привет.txt", "Señor Dvořák",
                                                          "café und über"]))

    def test_folders_of_kinds_that_share_the_bytes_of_other_pages(self):
        # A name broken twice by utf8-as-cp1250 holds the same bytes in
        # CP1252, where it undoes once only; UTF-8 read as CP932 shows a
        # lead byte and the ASCII byte after it as one character ("ネ").
        cases = {"twice": ("cp1250", 2, ["Bolivië", "Armenië-somertyd", "piñata", "môre 2000"]),
                 "cp932": ("cp932", 1, ["Bălţi 2019", "Boşluq.png", "burulğan.docx", "təkər"])}
        for folder, (page, times, names) in cases.items():
            broken = {}
            for name in names:
                text = name
                for _ in range(times):
                    text = text.encode("utf-8").decode(page)
                broken[text] = name
            self.make(*[f"{folder}/{n}" for n in broken])
            result = self.run_tool("fix", "-recode=auto", folder)
            self.assertEqual(result.status, 0, result.err)
            self.assertEqual(sorted(os.listdir(self.path(folder))),
                             sorted(os.fsencode(n) for n in names), folder)

    def test_a_name_that_two_kinds_repair_equally_well_is_left_alone(self):
        # "slovinské" and "slovinský" are both Czech.
        self.make("d/slovinsk├й tolary")
        detect = self.run_tool("detect", "d").out.decode()
        self.assertIn('\nNames that two kinds or more repair equally well, left alone: 1\n'
                      ' "d/slovinsk├й tolary": utf8-as-cp866 "slovinské tolary", utf8-as-cp855 '
                      '"slovinský tolary"\nTo repair them by one of the kinds, check a dry run of '
                      "it, such as:\n glyphmend fix -d -recode=utf8-as-cp866 'd'\n", detect)
        result = self.run_tool("fix", "-recode=auto", "d")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(os.listdir(self.path("d")), [os.fsencode("slovinsk├й tolary")])

    def test_the_journal_says_which_kind_made_each_name(self):
        self.make("d/cafÃ©", "d/Ïðèâåò")
        self.assertEqual(self.run_tool("fix", "-recode=utf8-as-cp1252", "-log=one.jsonl",
                                       "d").status, 0)
        self.assertEqual(self.journal_renames("one.jsonl"),
                         [("d/cafÃ©", "d/café", "utf8-as-cp1252")])
        self.assertEqual(self.run_tool("fix", "-recode=auto", "-log=two.jsonl", "d").status, 0)
        self.assertEqual(self.journal_renames("two.jsonl"),
                         [("d/Ïðèâåò", "d/Привет", "cp1251-read-as-cp1252")])

    def journal_renames(self, journal):
        with open(self.path(journal), encoding="utf-8") as lines:
            records = [json.loads(line) for line in lines.read().splitlines()[1:]]
        return [(record["old"], record["new"], record.get("recode")) for record in records]

    def test_correct_names_stay(self):
        names = ["Kraków", "Łódź", "Ελλάδα", "Київ", "İstanbul", "Ærø", "Dvořák", "São Paulo",
                 "Peña", "Crème brûlée", "Zürich", "Señor", "Ålesund", "España", "Hängen.csv",
                 "日本語", "한국어", "שלום", "مرحبا", "สวัสดี"]
        self.make(*[f"d/{n}" for n in names])
        result = self.run_tool("fix", "-d", "-recode=auto", "d")
        self.assertEqual(result.out, AUTO + b"0 entry fixed.\nYou would fix 0 entry.\n")


if __name__ == "__main__":
    unittest.main()
