"""The ready-made maps: each is what makemap writes, and each repairs every
character it covers on a real directory while leaving correct names alone.

GLYPHMEND_COMMAND names the program, GLYPHMEND_MAKEMAP the map generator.
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile
import unicodedata
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MAPS = os.path.join(os.path.dirname(HERE), "maps")
COMMAND = shlex.split(os.environ.get("GLYPHMEND_COMMAND", "glyphmend"))
MAKEMAP = os.environ.get("GLYPHMEND_MAKEMAP", "makemap")
MAKENFC = [sys.executable, os.path.join(os.path.dirname(HERE), "tools", "makenfc", "makenfc.py")]
RULE = re.compile(r"^(-?\d+),(-?\d+)(?:,(-?\d+),(-?\d+))?=>(-?\d+),(-?\d+);")

# Names in correct UTF-8 or plain ASCII. A map leaves each alone unless it
# holds a character that one of the map's unit rules replaces: a map of one
# code page read as another cannot tell such a name from a broken one.
CORRECT = ["plain name.txt", "Zürich naïve", "日本語", "€ 100", "Привет мир"]

# Correct names of many languages, and names with signs right after a letter.
# Each map's header must name every source of its rules that one of them holds.
CORRECT_WORLD = [
    "Рівне", "Вінниця", "ВІННИЦЯ", "Київ", "Їжак", "Єнакієве", "Ґанок", "Львів",
    "Москва", "Ёлка", "Љубљана", "Њујорк", "Ђурђевдан", "Ѕвезда", "Ўладзімір",
    "Ελλάδα", "Αθήνα", "ΑΘΉΝΑ", "ΆΓΙΟΣ", "Ήπειρος", "İstanbul", "Şişli", "Ğ Ş",
    "Łódź", "Kraków", "Źródło", "GŻEGŻÓŁKA", "Žluťoučký kůň", "Škoda", "Ďábel", "Šiauliai",
    "Ķekava", "Ģirts", "Ōsaka", "Ærø", "Ñandú", "Zürich", "naïve", "Tiếng Việt",
    "Đà Nẵng", "ÉTÉ 2024", "NESTLÉ®", "CAFÉ™", "MARQUÉ…", "ÀLA’S", "ÉCOLE–NORD",
    "Nº 5", "1ª", "3×4", "25°C", "½ price", "€ 100", "日本語", "한국어", "😀",
]


def listed_sources(path):
    """The rule sources that a map's header says correct names can hold."""
    listed = set()
    with open(path, encoding="utf-8") as file:
        header = [line for line in file if line.startswith("#")]
    notes = [i for i, line in enumerate(header) if line.startswith("# Can also match correct names")]
    # The note's second line, then one line per list.
    lists = header[notes[0] + 2:] if notes else []

    def characters(text):
        return [chr(int(t[2:], 16)) if t.startswith("U+") else t for t in text.split()]

    for line in lists:
        if not line.startswith("#   "):
            break
        if " followed by " in line:
            firsts, seconds = line[4:].rstrip("\n").split(" followed by ")
            listed |= {a + b for a in characters(firsts) for b in characters(seconds)}
        else:
            listed |= set(characters(line[4:]))
    return listed


def left_alone(rules):
    sources = {broken[0] for broken, _ in rules if len(broken) == 1}
    return [name for name in CORRECT if not any(ord(c) in sources for c in name)]


def map_files():
    return sorted(name for name in os.listdir(MAPS) if name.endswith(".map"))


def rules_of(path):
    """(source units, replacement unit) of every rule of a map."""
    rules = []
    with open(path, encoding="utf-8") as file:
        for line in file:
            match = RULE.match(line)
            if match:
                numbers = [int(n) for n in match.groups() if n is not None]
                units = [numbers[i] << 8 | numbers[i + 1] for i in range(0, len(numbers), 2)]
                rules.append((units[:-1], units[-1]))
    return rules


def disk_name(units):
    """The bytes of a name on disk: escape units are raw bytes."""
    out = b""
    for unit in units:
        out += bytes([unit & 0xFF]) if 0xDC80 <= unit <= 0xDCFF else chr(unit).encode("utf-8")
    return out


def run(*arguments, cwd):
    return subprocess.run(COMMAND + list(arguments), cwd=cwd, capture_output=True, timeout=600)


class ReadyMadeMaps(unittest.TestCase):
    def test_every_map_is_what_makemap_writes(self):
        for name in map_files():
            with self.subTest(map=name):
                with open(os.path.join(MAPS, name), "rb") as file:
                    committed = file.read()
                made_by = re.search(rb"Made by: (makemap|makenfc)(.*)\n", committed)
                self.assertIsNotNone(made_by)
                tool = [MAKEMAP] if made_by.group(1) == b"makemap" else MAKENFC
                made = subprocess.run(tool + made_by.group(2).decode().split(),
                                      capture_output=True, check=True).stdout
                self.assertEqual(made, committed)

    def test_every_covered_character_comes_back(self):
        for name in map_files():
            with self.subTest(map=name), tempfile.TemporaryDirectory() as work:
                expected = set()
                rules = rules_of(os.path.join(MAPS, name))
                self.assertGreater(len(rules), 40)
                # Small folders keep the passes that follow each rename short.
                for i, (broken, repaired) in enumerate(rules):
                    folder = os.path.join(work, "d", f"{i // 64:03}")
                    os.makedirs(folder, exist_ok=True)
                    prefix = f"{i} x".encode()
                    with open(os.path.join(folder.encode(), prefix + disk_name(broken) + b"y"),
                              "w") as file:
                        file.write(name)
                    expected.add((f"{i // 64:03}".encode(),
                                  prefix + chr(repaired).encode("utf-8") + b"y"))
                self.assertIn("plain name.txt", left_alone(rules))
                for correct in left_alone(rules):
                    open(os.path.join(work, "d", "000", correct), "w").close()
                    expected.add((b"000", correct.encode("utf-8")))
                result = run("fix", "-r", "-map=" + os.path.join(MAPS, name), "d", cwd=work)
                self.assertEqual(result.returncode, 0, result.stdout[-300:])
                found = set()
                for folder in os.listdir(os.path.join(work.encode(), b"d")):
                    for entry in os.listdir(os.path.join(work.encode(), b"d", folder)):
                        found.add((folder, entry))
                self.assertEqual(found, expected)

    def test_each_header_names_the_correct_names_that_its_rules_match(self):
        for name in map_files():
            with self.subTest(map=name), tempfile.TemporaryDirectory() as work:
                path = os.path.join(MAPS, name)
                listed = listed_sources(path)
                rules = {"".join(map(chr, broken)) for broken, _ in rules_of(path)}
                self.assertLessEqual(listed, rules)
                os.mkdir(os.path.join(work, "d"))
                for correct in CORRECT_WORLD:
                    open(os.path.join(work, "d", correct), "w").close()
                result = run("fix", "-d", "-map=" + path, "d", cwd=work)
                renamed = set(re.findall(r'^ "(.*)" -> ', result.stdout.decode(), re.M))
                warned = {correct for correct in CORRECT_WORLD
                          if any(source in correct for source in listed)}
                self.assertEqual(renamed, warned)

    def test_the_header_of_utf8_as_cp1251_warns_of_ukrainian_names(self):
        listed = listed_sources(os.path.join(MAPS, "utf8-as-cp1251.map"))
        for pair in ["Рі", "Сі", "Рї", "Вє", "Рґ", "Ві", "ВІ"]:
            self.assertIn(pair, listed)
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, "d"))
            open(os.path.join(work, "d", "Рівне"), "w").close()
            result = run("fix", "-d", "-map=" + os.path.join(MAPS, "utf8-as-cp1251.map"), "d",
                         cwd=work)
            self.assertIn('"Рівне" -> "гвне"'.encode(), result.stdout)

    def test_nfd_names_come_back_composed_and_composed_names_stay(self):
        words = ["Café crème", "Tiếng Việt", "Hà Nội", "Ở đây", "한국어", "서울특별시",
                 "Ελληνικά", "Ǖber Ångström", "Žluťoučký"]
        with tempfile.TemporaryDirectory() as work:
            for folder in ["nfd", "nfc"]:
                os.makedirs(os.path.join(work, "d", folder))
            for word in words:
                decomposed = unicodedata.normalize("NFD", word)
                self.assertNotEqual(decomposed, word)
                open(os.path.join(work, "d", "nfd", decomposed), "w").close()
                open(os.path.join(work, "d", "nfc", word), "w").close()
            result = run("fix", "-r", "-map=" + os.path.join(MAPS, "nfd-to-nfc.map"), "d",
                         cwd=work)
            self.assertEqual(result.returncode, 0, result.stdout[-300:])
            for folder in ["nfd", "nfc"]:
                self.assertEqual(sorted(os.listdir(os.path.join(work, "d", folder))),
                                 sorted(words))
            # Two marks on one letter, or a syllable with a final jamo, take
            # two renames, one per step of the composition.
            nfc = unicodedata.normalize
            for word, halfway in [("Tiếng Việt", "Ti\u00ea\u0301ng Vi\u1eb9\u0302t"),
                                  ("한국어", nfc("NFC", "\u1112\u1161") + "\u11ab"
                                   + nfc("NFC", "\u1100\u116e") + "\u11a8"
                                   + nfc("NFC", "\u110b\u1165"))]:
                self.assertIn(f' "{nfc("NFD", word)}" -> "{halfway}"\n'.encode(), result.stdout)
                self.assertIn(f' "{halfway}" -> "{word}"\n'.encode(), result.stdout)

    def test_a_name_broken_twice_is_repaired_one_layer_per_rename(self):
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, "d"))
            open(os.path.join(work, "d", "caf\u00c3\u0192\u00c2\u00a9"), "w").close()
            map_option = "-map=" + os.path.join(MAPS, "utf8-as-cp1252.map")
            dry = run("fix", "-d", map_option, "d", cwd=work)
            self.assertIn('"caf\u00c3\u0192\u00c2\u00a9" -> "caf\u00c3\u00a9"'.encode(), dry.stdout)
            self.assertNotIn('"caf\u00e9"'.encode(), dry.stdout)
            self.assertTrue(dry.stdout.endswith(b"You would fix 1 entry.\n"))
            real = run("fix", map_option, "d", cwd=work)
            self.assertIn('"caf\u00c3\u0192\u00c2\u00a9" -> "caf\u00c3\u00a9"'.encode(), real.stdout)
            self.assertIn('"caf\u00c3\u00a9" -> "caf\u00e9"'.encode(), real.stdout)
            self.assertTrue(real.stdout.endswith(b"2 entry fixed.\n"))
            self.assertEqual(os.listdir(os.path.join(work, "d")), ["caf\u00e9"])


if __name__ == "__main__":
    unittest.main()
