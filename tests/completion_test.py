"""The bash completion of packaging/bash-completion/glyphmend, run by bash
against the built program, whose --list gives it every list."""

import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

COMMAND = shlex.split(os.environ.get("GLYPHMEND_COMMAND", "glyphmend"))
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging",
                      "bash-completion", "glyphmend")


def listing():
    """The sections of --list: heading's first word -> its lines."""
    out = subprocess.run(COMMAND + ["--list"], capture_output=True, check=True).stdout.decode()
    found, heading = {}, None
    for line in out.splitlines():
        if line.startswith(" "):
            found[heading].append(line.split())
        else:
            heading = line.split()[0]
            found[heading] = []
    return found


@unittest.skipUnless(shutil.which("bash"), "bash is not installed")
class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lists = listing()
        cls.pages = [page for line in cls.lists["Code"] for page in line]
        cls.maps = [name for line in cls.lists["Built-in"] for name in line]
        cls.switches = {line[0]: line[1:] for line in cls.lists["Commands"]}

    def setUp(self):
        self._temp = tempfile.TemporaryDirectory(prefix="glyphmend-completion-")
        self.work = self._temp.name

    def tearDown(self):
        self._temp.cleanup()

    def complete(self, typed, wordbreaks=None):
        """What the completion offers for the line typed after the program,
        the cursor at its end."""
        script = ('source "$SCRIPT"; ' + ('COMP_WORDBREAKS=$BREAKS; ' if wordbreaks else '')
                  + 'COMP_LINE=$LINE; COMP_POINT=${#LINE}; _glyphmend; '
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        environment = dict(os.environ, SCRIPT=SCRIPT, LINE=shlex.join(COMMAND) + " " + typed,
                           BREAKS=wordbreaks or "")
        completed = subprocess.run(["bash", "-c", script], cwd=self.work, env=environment,
                                   capture_output=True, timeout=60)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""), typed)
        return [line for line in completed.stdout.decode().splitlines() if line]

    def accepted(self, kind):
        os.makedirs(os.path.join(self.work, "empty"), exist_ok=True)
        return subprocess.run(COMMAND + ["fix", "-d", f"-recode={kind}", "empty"],
                              cwd=self.work, capture_output=True).returncode == 0

    def test_commands_and_their_switches(self):
        self.assertEqual(self.complete(""), list(self.switches))
        self.assertEqual(self.complete("de"), ["detect"])
        for command in ("show", "fix", "detect", "undo"):
            with self.subTest(command=command):
                expected = sorted(switch.split("=")[0] + ("=" if "=" in switch else "")
                                  for switch in self.switches[command])
                self.assertEqual(sorted(self.complete(f"{command} -")), expected)
        self.assertIn("-k", self.complete("fix -"))
        self.assertNotIn("-k", self.complete("detect -r -"))
        self.assertEqual(self.complete("-v fix -lo"), ["-log="])
        self.assertEqual(self.complete("help -"), [])
        for global_switch in ("--help", "--list", "-h", "-version"):
            self.assertIn(global_switch, self.complete("-"))

    def test_kinds_are_those_that_the_program_takes(self):
        utf8 = self.complete("fix -recode=utf8-as-")
        self.assertEqual(utf8, [f"utf8-as-{page}" for page in self.pages])
        first = self.complete("fix -recode=cp1250-r")
        self.assertEqual(first, ["cp1250-read-as-"])
        read_as = self.complete("fix -recode=cp1250-read-as-")
        self.assertEqual(read_as, [f"cp1250-read-as-{page}" for page in self.pages
                                   if page != "cp1250"])
        offered = self.complete("fix -recode=")
        self.assertIn("cp932-read-as-", offered)
        for kind in utf8[::7] + read_as[::9] + [k for k in offered if k.startswith("raw-")][::11]:
            with self.subTest(kind=kind):
                self.assertTrue(self.accepted(kind))
        # Without "=" among the word breaks, the whole word is completed.
        self.assertEqual(self.complete("fix -recode=utf8-as-cp125", wordbreaks=" \t\n"),
                         [f"-recode=utf8-as-cp125{digit}" for digit in "012345678"])

    def test_maps_files_and_directories(self):
        os.mkdir(os.path.join(self.work, "photos"))
        for name in ("mine.map", "run.jsonl"):
            open(os.path.join(self.work, name), "w").close()
        self.assertEqual(sorted(self.complete("fix -map=")), sorted(self.maps + ["mine.map",
                                                                               "photos",
                                                                               "run.jsonl"]))
        self.assertEqual(self.complete("fix -map=nfd"), ["nfd-to-nfc"])
        self.assertEqual(self.complete("fix -r -map=nfd-to-nfc ph"), ["photos"])
        self.assertEqual(self.complete("fix -r "), ["photos"])
        self.assertEqual(self.complete("detect "), ["photos"])
        self.assertEqual(self.complete("undo ru"), ["run.jsonl"])
        self.assertEqual(self.complete("fix -log=r"), ["run.jsonl"])

    def test_a_program_that_does_not_run_offers_nothing(self):
        script = ('source "$SCRIPT"; COMP_LINE="/nonexistent/glyphmend fi"; COMP_POINT=26; '
                  '_glyphmend; echo "${#COMPREPLY[@]}"')
        completed = subprocess.run(["bash", "-c", script], env=dict(os.environ, SCRIPT=SCRIPT),
                                   capture_output=True)
        self.assertEqual((completed.stdout, completed.stderr, completed.returncode),
                         (b"0\n", b"", 0))


if __name__ == "__main__":
    unittest.main()
