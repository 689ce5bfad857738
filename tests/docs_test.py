"""The README, the man page, the README of the Windows zip and the Debian
package's description name every command and switch that the program lists
with --list, so that a switch added to the program and to --help is
documented everywhere."""

import os
import re
import shlex
import subprocess
import unittest

COMMAND = shlex.split(os.environ.get("GLYPHMEND_COMMAND", "glyphmend"))
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def read(relative):
    with open(os.path.join(SOURCE, relative), encoding="utf-8") as file:
        return file.read()


def commands_and_switches():
    """The command words of --list, and its switches as "-k", "-log=" (of
    -log=FILE) or "-progress=off", a value that is part of the switch."""
    out = subprocess.run(COMMAND + ["--list"], capture_output=True, check=True).stdout.decode()
    lines = out.split("\n\n")[0].splitlines()
    at = lines.index("Commands and the switches they use:")
    commands, switches = [], set()
    for line in lines[at + 1:]:
        if not line.startswith(" "):
            break
        words = line.split()
        if len(words) > 1:  # help, version and about take no switch
            commands.append(words[0])
        switches.update(re.sub("=[A-Z].*", "=", word) for word in words[1:])
    return commands, sorted(switches) + ["--help", "--list"]


class Documentation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands, cls.switches = commands_and_switches()

    def test_the_man_page_has_an_entry_for_every_switch(self):
        man = read("doc/glyphmend.1")
        for switch in self.switches:
            escaped = switch.replace("-", "\\-")
            entry = rf"(?m)^\.(B|BI|BR) (.* )?{re.escape(escaped)}(\s|\"|$)"
            self.assertTrue(re.search(entry, man), switch)
        for command in self.commands:
            self.assertTrue(re.search(rf"(?m)^\.B glyphmend {command}$", man), command)

    def test_the_readme_names_every_command_and_switch(self):
        readme = read("README.md")
        for word in self.commands + self.switches:
            with self.subTest(word=word):
                self.assertRegex(readme, rf"`({re.escape(word)}|glyphmend {re.escape(word)})"
                                 rf"([`\s]|(?<==))")

    def test_the_windows_readme_points_at_the_full_help(self):
        text = read("packaging/windows/README-windows.txt")
        self.assertIn("glyphmend --help lists every command and switch", " ".join(text.split()))
        for command in ("show", "detect", "fix", "undo"):
            self.assertIn(f'"glyphmend {command}', text)

    def test_the_package_description_names_every_command(self):
        cmake = read("CMakeLists.txt")
        description = cmake[cmake.index("CPACK_DEBIAN_PACKAGE_DESCRIPTION"):]
        description = description[:description.index("]]")]
        for command in ("show", "detect", "fix", "undo"):
            self.assertIn(f"{command} command", description)
        self.assertIn("glyphmend --help", description)
        self.assertIn("glyphmend --list", description)


if __name__ == "__main__":
    unittest.main()
