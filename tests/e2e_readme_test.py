"""End-to-end: every worked example of README.md runs as shown.

Each indented block of the README that starts with "$ " is a session: its
commands run, in the README's order, in a tree made as the README's text
describes it, and their output must be the README's, where "..." stands for
any lines; a line that the program writes on standard error must be among
them too. The system lists a folder's entries in an order of its own, so
where one folder gives several renames (or detect several examples), those
are compared in any order. A command of the README that no scenario here
knows fails the test: a new example needs its tree.
"""

import os
import re
import unittest

from e2e_test import Tree

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(os.path.dirname(HERE), "README.md")

# The trees of the README's examples, by the first word after "glyphmend"
# and the tree's name in the command.
WORKED = ["photos/cafÃ© 12.jpg"]
MAP = ["0,195,0,169=>0,233;", "0,65=>0,97;"]
DETECT = ["photos/cafÃ©", "photos/MÃ¼nchen", "photos/plain.txt", "photos/Noe\u0308l",
          "photos/x/Ã…ngstrÃ¶m", "photos/x/caf\ufffd", "photos/ru/Ïðèâåò",
          "photos/ru/Ìîñêâà 2020.doc"]
CZECH = ["czech/Èapek", "czech/Èaèak 2019.jpg", "czech/Kuæa", "czech/Peèuh"]
TAKEN = ["photos/cafÃ©.jpg", "photos/café.jpg"]

# Each session's commands (the README's text after "$ ") and its tree.
SCENARIOS = {
    "glyphmend show -width=47 photos": (WORKED, MAP),
    "cat map.txt": (WORKED, MAP),
    "glyphmend fix -d -map=map.txt photos": (WORKED, MAP),
    "glyphmend fix -map=map.txt photos": (WORKED, MAP),
    "glyphmend detect -r photos": (DETECT, None),
    "glyphmend fix -d -recode=cp1250-read-as-cp1252 czech": (CZECH, None),
    "glyphmend fix -r -d -recode=auto photos": (DETECT, None),
    "glyphmend fix -r -log=photos.jsonl -map=map.txt photos": (WORKED, MAP),
    "ls photos": (TAKEN, MAP),
}

RENAME = re.compile(r'^Rename in ".*"$')
EXAMPLE = re.compile(r'^   ".*" -> ".*"$')


def sessions():
    """[(first line number, [(command, [expected lines])])] of the README."""
    with open(README, encoding="utf-8") as file:
        lines = file.read().split("\n")
    found, i = [], 0
    while i < len(lines):
        if not lines[i].startswith("    $ ") or (i > 0 and lines[i - 1].startswith("    ")):
            i += 1
            continue
        start, steps = i + 1, []
        while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
            line = lines[i][4:]
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
            i += 1
        for _, expected in steps:
            while expected and expected[-1] == "":
                expected.pop()
        found.append((start, steps))
    return found


def records(lines):
    """The lines in records: a rename's two lines are one, and runs of
    renames or of examples are sorted."""
    grouped, i = [], 0
    while i < len(lines):
        if RENAME.match(lines[i]) and i + 1 < len(lines):
            grouped.append(("rename", lines[i] + "\n" + lines[i + 1]))
            i += 2
        elif EXAMPLE.match(lines[i]):
            grouped.append(("example", lines[i]))
            i += 1
        else:
            grouped.append(("line", lines[i]))
            i += 1
    out, run = [], []
    for kind, text in grouped + [("end", "")]:
        if run and (kind != run[0][0] or kind == "line"):
            out += sorted(t for _, t in run) if run[0][0] != "line" else [t for _, t in run]
            run = []
        if kind != "end":
            run.append((kind, text))
    return out


def matches(expected, actual):
    """Whether the actual lines are the expected ones, "..." standing for any."""
    if "..." not in expected:
        return records(expected) == records(actual)
    head = expected[:expected.index("...")]
    tail = expected[expected.index("...") + 1:]
    return (len(actual) >= len(head) + len(tail) and matches(head, actual[:len(head)]) and
            (not tail or matches(tail, actual[len(actual) - len(tail):])))


class ReadmeExamples(Tree):
    def test_every_example_runs_as_shown(self):
        found = sessions()
        self.assertGreater(len(found), 4)
        for start, steps in found:
            first = steps[0][0]
            with self.subTest(line=start, command=first):
                self.assertIn(first, SCENARIOS, "a README example without a tree in this test")
                self.run_session(steps, *SCENARIOS[first])

    def run_session(self, steps, files, map_lines):
        self.tearDown()
        self.setUp()
        self.make(*files)
        if map_lines is not None:
            self.write_map(*map_lines)
        for command, expected in steps:
            words = command.split()
            if words[0] == "cat":
                with open(self.path(words[1]), encoding="utf-8") as file:
                    actual = file.read().split("\n")
            elif words[0] == "ls":
                # As ls lists a folder on a terminal.
                actual = ["  ".join(sorted(os.fsdecode(n) for n in os.listdir(self.path(words[1]))))]
            else:
                self.assertEqual(words[0], "glyphmend", command)
                result = self.run_tool(*words[1:])
                actual = result.out.decode("utf-8").split("\n")
                # The README shows what goes to standard error among the
                # rest, where the terminal shows it: each of its lines must be
                # there, and the rest must be standard output.
                for line in result.err.decode("utf-8").split("\n"):
                    if line:
                        self.assertIn(line, expected, command)
                        expected = [e for e in expected if e != line]
            while actual and actual[-1] == "":
                actual.pop()
            self.assertTrue(matches(expected, actual),
                            f"{command}\nREADME:\n" + "\n".join(expected) + "\n\nran:\n" +
                            "\n".join(actual))


if __name__ == "__main__":
    unittest.main()
