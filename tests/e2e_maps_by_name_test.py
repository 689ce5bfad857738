"""End-to-end: -map= names a ready-made map that the program carries."""

import subprocess
import unittest

from e2e_test import COMMAND, LINUX, WINDOWS, Tree, counted, from_text_mode, rename_lines, report


class MapByName(Tree):
    def test_a_ready_made_map_repairs_by_its_name_from_any_directory(self):
        for i, value in enumerate(["utf8-as-cp1252", "utf8-as-cp1252.map"]):
            with self.subTest(value=value):
                folder = f"d{i}"
                self.make(folder + "/caf\u00c3\u00a9 12.jpg", folder + "/plain.txt")
                result = self.run_tool("fix", "-map=" + value, folder)
                self.assertRun(result, 0, counted(1920)
                               + rename_lines(folder, "caf\u00c3\u00a9 12.jpg", "caf\u00e9 12.jpg")
                               + b"1 entry fixed.\n")
                self.assertEqual(set(self.snapshot(folder.encode())),
                                 {"caf\u00e9 12.jpg".encode(), b"plain.txt"})

    def test_every_kind_of_ready_made_map_is_built_in(self):
        # (map, broken name, as the report shows it, repaired name, rules)
        cases = [
            ("nfd-to-nfc", "Cafe\u0301", "Cafe\u0301", "Caf\u00e9", 12100),
            # The byte 0x9D that cp1252 leaves undefined, shown as a control.
            ("cp1250-read-as-cp1252", "\u017elu\u009dou\u00e8k\u00fd", "\u017elu?ou\u00e8k\u00fd",
             "\u017elu\u0165ou\u010dk\u00fd", 53),
            ("utf8-as-cp1251",
             "\u0420\u045f\u0421\u0402\u0420\u0451\u0420\u0406\u0420\u00b5\u0421\u201a",
             "\u0420\u045f\u0421\u0402\u0420\u0451\u0420\u0406\u0420\u00b5\u0421\u201a",
             "\u041f\u0440\u0438\u0432\u0435\u0442", 1920),
        ]
        for i, (value, broken, shown, repaired, rules) in enumerate(cases):
            with self.subTest(value=value):
                folder = f"d{i}"
                self.make(folder + "/" + broken)
                result = self.run_tool("fix", "-map=" + value, folder)
                self.assertRun(result, 0, counted(rules) + rename_lines(folder, shown, repaired)
                               + b"1 entry fixed.\n")
                self.assertEqual(list(self.snapshot(folder.encode())), [repaired.encode()])

    def test_a_file_of_that_name_in_the_working_directory_wins(self):
        self.make("d/A")
        for value in ["utf8-as-cp1252", "utf8-as-cp1252.map"]:
            with self.subTest(value=value):
                self.write_map("0,65=>0,97;", name=value)
                result = self.run_tool("fix", "-d", "-map=" + value, "d")
                self.assertRun(result, 0, counted(1) + rename_lines("d", "A", "a")
                               + b"0 entry fixed.\nYou would fix 1 entry.\n")

    def test_a_name_that_is_neither_a_file_nor_a_ready_made_map(self):
        self.make(directories=["d", "utf8-as-cp1252"])
        cases = ["no-such-map", "no-such-map.map", "maps/utf8-as-cp1252.map",
                 # an existing entry is what the user meant, also a directory
                 "utf8-as-cp1252", "."]
        # The raw-* maps repair bytes that only Linux names can hold.
        cases += ["raw-cp1252"] if WINDOWS else []
        for value in cases:
            with self.subTest(value=value):
                result = self.run_tool("fix", "-map=" + value, "d")
                self.assertRun(result, 1, counted(0) + b"0 entry fixed.\n",
                               f"Cannot open file: {value}\n".encode())

    @unittest.skipUnless(LINUX, "raw bytes in names exist only on Linux")
    def test_the_raw_maps_are_built_in_on_linux(self):
        self.make(directories=["d"])
        with open(self.path("d") + b"/caf\xe9", "wb"):
            pass
        result = self.run_tool("fix", "-map=raw-cp1252", "d")
        self.assertRun(result, 0, counted(123) + rename_lines("d", "caf\ufffd", "caf\u00e9")
                       + b"1 entry fixed.\n")

    def test_the_message_comes_after_the_report_and_shows_no_controls(self):
        self.make(directories=["d"])
        completed = subprocess.run(
            COMMAND + ["fix", "-v", "-map=no\x1b]0;T\x07map", "d"], cwd=self.root,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            timeout=60)
        self.assertEqual(from_text_mode(completed.stdout, "output"),
                         report("fix", "d", "no?]0;T?map")
                         + b"Cannot open file: no?]0;T?map\n" + counted(0)
                         + b"d ...\n0 entry fixed.\n")


if __name__ == "__main__":
    unittest.main()
