"""End-to-end tests of -j: reading directories ahead on threads changes
nothing of what a run prints, renames or journals (here and, through the
Windows suite, on Windows, where the threads read with FindFirstFileExW)."""

import json
import shutil

from e2e_test import Tree

BROKEN = ["caf\u00c3\u00a9", "r\u00c3\u00a9sum\u00c3\u00a9", "na\u00c3\u00afve", "\u00c3\u0086r\u00c3\u00b8"]


class ReadAhead(Tree):
    def make_tree(self, top):
        files = []
        for i, name in enumerate(BROKEN * 3):
            files += [f"{top}/{name} {i}/{other} {j}/{name}.txt"
                      for j, other in enumerate(BROKEN)]
            files.append(f"{top}/{name} {i}/plain {i}.txt")
        self.make(*files, directories=[f"{top}/empty", f"{top}/{BROKEN[0]} 0/empty"])

    def test_every_thread_count_prints_renames_and_journals_the_same(self):
        runs = {}
        for threads in ("1", "2", "7"):
            top = f"t{threads}"
            self.make_tree(top)
            journal = f"{top}.jsonl"
            dry = self.run_tool("fix", "-r", "-d", "-v", "-j", threads,
                                "-recode=utf8-as-cp1252", top)
            found = self.run_tool("detect", "-r", "-j", threads, top)
            real = self.run_tool("fix", "-r", "-j", threads, "-recode=utf8-as-cp1252",
                                 f"-log={journal}", top)
            # The header has the time, and each line the identity of its
            # entry, which differ from tree to tree.
            with open(self.path(journal), "rb") as file:
                lines = [{key: value for key, value in json.loads(line).items()
                          if key in ("old", "new", "failed")}
                         for line in file.read().split(b"\n")[1:] if line]
            outcome = [(result.status, result.err, result.out.replace(top.encode(), b"TOP"))
                       for result in (dry, found, real)]
            runs[threads] = outcome, [{key: value.replace(top, "TOP") if key != "failed" else value
                                       for key, value in line.items()} for line in lines], \
                sorted(self.snapshot(top.encode()))
        self.assertEqual(runs["2"], runs["1"])
        self.assertEqual(runs["7"], runs["1"])
        self.assertIn(b"entry fixed.", runs["1"][0][2][2])
        self.assertGreater(len(runs["1"][1]), 20, "the journal holds the renames")

    def test_a_thread_count_out_of_range_is_refused(self):
        self.make_tree("t")
        before = self.snapshot(b"t")
        for arguments in (["-j", "0"], ["-j", "65"], ["-j", "x"], ["-j"], ["-j", "-1"]):
            with self.subTest(arguments=arguments):
                result = self.run_tool("fix", "-r", "-recode=utf8-as-cp1252", *arguments, "t")
                self.assertRun(result, 1,
                               err=b"Error, -j takes a number of threads from 1 to 64 ( -j 4 )\n")
        self.assertEqual(self.snapshot(b"t"), before)
        shutil.rmtree(self.path("t"))
