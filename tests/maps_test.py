"""The ready-made maps: each is what makemap writes, and each repairs every
character it covers on a real directory while leaving correct names alone.

GLYPHMEND_COMMAND names the program, GLYPHMEND_MAKEMAP the map generator.
"""

import os
import re
import shlex
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MAPS = os.path.join(os.path.dirname(HERE), "maps")
COMMAND = shlex.split(os.environ.get("GLYPHMEND_COMMAND", "glyphmend"))
MAKEMAP = os.environ.get("GLYPHMEND_MAKEMAP", "makemap")
RULE = re.compile(r"^(-?\d+),(-?\d+)(?:,(-?\d+),(-?\d+))?=>(-?\d+),(-?\d+);")

# Names in correct UTF-8 or plain ASCII. A map leaves each alone unless it
# holds a character that one of the map's unit rules replaces: a map of one
# code page read as another cannot tell such a name from a broken one.
CORRECT = ["plain name.txt", "Zürich naïve", "日本語", "€ 100", "Привет мир"]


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
                made_by = re.search(rb"Made by: makemap (.*)\n", committed)
                self.assertIsNotNone(made_by)
                made = subprocess.run([MAKEMAP] + made_by.group(1).decode().split(),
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
