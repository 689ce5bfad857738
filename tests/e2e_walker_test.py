"""End-to-end tests of the fix walker: the passes it prints, deep trees, loops.

A real run prints pass by pass what a walk that reads a directory again after
each rename prints, on a platform that delivers a renamed entry where its old
name was. The expected output here comes from that walk, played in Python
over the order in which the platform lists each directory before the run.
"""

import os
import resource
import subprocess
import unittest

from e2e_test import COMMAND, LINUX, Tree, counted, from_text_mode, rename_lines, report

# A -> B -> C: a name with an A is repaired in two layers.
RULES = ("0,65=>0,66;", "0,66=>0,67;")


def rewrite(name):
    return name.translate({ord("A"): "B", ord("B"): "C"})


class Walk:
    """The literal walk of a real run: one rename per pass, and every pass
    from the first entry, over listings taken before the run."""

    def __init__(self, recursive, progress):
        self.recursive, self.progress = recursive, progress
        self.out, self.fixed = [], 0

    def directory(self, path, entries):
        while self.one_pass(path, entries):
            pass

    def one_pass(self, path, entries):
        self.out.append(f"{path} ...\n" if self.progress == "-v" else
                        "." if self.progress == "-dots" else "")
        for entry in entries:
            name, below = entry
            new = rewrite(name)
            if new != name:
                if self.progress == "-dots":
                    self.out.append("\n")
                self.out.append(rename_lines(path, name, new).decode())
                entry[0] = new
                self.fixed += 1
                return True
            if below is not None and self.recursive:
                self.directory(f"{path}/{name}", below)
        return False


def paths(entries, base=""):
    for name, below in entries:
        yield os.fsencode(base + name)
        yield from paths(below or [], base + name + os.sep)


class Passes(Tree):
    def setUp(self):
        super().setUp()
        self.write_map(*RULES)

    def listing(self, directory):
        """The entries of a directory in the order the platform lists them,
        each with the listing of a subdirectory or None for a file."""
        result = self.run_tool("show", "-width=200", directory)
        self.assertEqual(result.status, 0)
        lines = result.out.decode().split("\n")
        entries = []
        for kind, name in zip(lines, lines[1:]):
            if kind.startswith("TYPE: ") and name.startswith("NAME: "):
                name = name[len("NAME: "):-1]
                below = (self.listing(f"{directory}/{name}")
                         if kind == "TYPE: Directory " else None)
                entries.append([name, below])
        return entries

    def expected(self, directory, recursive, progress):
        """The output of the walk, and the paths it leaves."""
        walk = Walk(recursive, progress)
        entries = self.listing(directory)
        walk.directory(directory, entries)
        parameters = (report("fix", directory, "map.txt", "yes" if recursive else "no")
                      if progress == "-v" else b"")
        return (parameters + counted(len(RULES)) + "".join(walk.out).encode()
                + (b"\n" if progress == "-dots" else b"")
                + f"{walk.fixed} entry fixed.\n".encode()), set(paths(entries))

    def check(self, directory, *switches):
        recursive = "-r" in switches
        progress = next((s for s in switches if s in ("-v", "-dots")), None)
        expected, left = self.expected(directory, recursive, progress)
        result = self.run_tool("fix", "-map=map.txt", *switches, directory)
        self.assertEqual(result.err, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.out.decode(), expected.decode())
        self.assertEqual(set(self.snapshot(directory)), left)

    def test_a_directory_of_many_names_prints_one_pass_per_rename(self):
        # Names to repair twice, once, and not at all.
        for case, switches in enumerate((("-dots",), ("-v",))):
            with self.subTest(switches=switches):
                self.make(*[f"flat{case}/n{i}" + ("A", "B", "")[i % 3] for i in range(60)])
                self.check(f"flat{case}", *switches)

    def test_each_pass_prints_again_what_the_subdirectories_before_its_rename_printed(self):
        files = ["xA", "yB", "plain", "s1/f", "s2/fA", "s2/t/g", "dA/hA", "dA/i", "dA/eB/j",
                 "s3/u/v/w/kA", "zA"]
        for case, switches in enumerate((("-r", "-v"), ("-r", "-dots"), ("-r",), ("-v",))):
            with self.subTest(switches=switches):
                top = f"top{case}"
                self.make(*[f"{top}/{name}" for name in files], directories=[f"{top}/empty"])
                self.check(top, *switches)


def small_stack():
    resource.setrlimit(resource.RLIMIT_STACK, (1024 * 1024, resource.RLIM_INFINITY))


@unittest.skipUnless(LINUX, "Linux only: paths of a thousand units and mounts")
class Depth(Tree):
    def run_with(self, prefix, *arguments, preexec=None):
        completed = subprocess.run(
            prefix + COMMAND + [os.fsencode(a) for a in arguments], cwd=self.root,
            stdin=subprocess.DEVNULL, capture_output=True, timeout=120, preexec_fn=preexec)
        return completed.returncode, from_text_mode(completed.stdout, "stdout"), completed.stderr

    def test_a_tree_as_deep_as_paths_allow_walks_on_a_small_stack(self):
        # "d" and 510 levels of "/b" is 1021 units: the deepest directory
        # whose search pattern still fits.
        deepest = "d" + "/b" * 510
        os.makedirs(self.path(deepest + "/c"))
        for level in (1, 255, 509):
            self.make("d" + "/b" * level + "/xA")
        self.write_map(*RULES)
        status, out, err = self.run_with([], "fix", "-r", "-map=map.txt", "d", preexec=small_stack)
        # The path that does not fit makes the status 1.
        self.assertEqual((status, err), (1, b""), out[-300:])
        self.assertEqual(out.count(b'Rename in "'), 6)
        self.assertIn(b"Error, path too long: " + deepest.encode()[:480], out)
        self.assertTrue(out.endswith(b"6 entry fixed.\n"), out[-300:])
        for level in (1, 255, 509):
            self.assertTrue(os.path.exists(self.path("d" + "/b" * level + "/xC")), level)
        # The read-only walks of detect and of a recoding run go as deep.
        for arguments in (("detect", "-r", "d"), ("fix", "-r", "-d", "-recode=utf8-as-cp1252", "d")):
            with self.subTest(arguments=arguments):
                status, out, err = self.run_with([], *arguments, preexec=small_stack)
                self.assertEqual((status, err), (1, b""), out[-300:])
                self.assertIn(b"Error, path too long: " + deepest.encode()[:480], out)

    def test_a_directory_reached_again_through_a_bind_mount_is_not_entered(self):
        self.make("d/sub/file", "d/zA", directories=["d/sub/again"])
        self.write_map(*RULES)
        mount = ["unshare", "-rm", "sh", "-c", 'mount --bind "$1" "$2" && shift 2 && exec "$@"',
                 "sh", "d", "d/sub/again"]
        if subprocess.run(mount + ["true"], cwd=self.root, capture_output=True).returncode != 0:
            self.skipTest("no mount namespace for a bind mount here")
        status, out, err = self.run_with(mount, "fix", "-r", "-v", "-map=map.txt", "d")
        # A loop is reported like a directory that cannot be read: status 1.
        self.assertEqual((status, err), (1, b""), out)
        self.assertIn(b"Error, directory loop: d/sub/again\n", out)
        self.assertNotIn(b"d/sub/again ...", out)
        self.assertNotIn(b"ErrNo", out)
        self.assertTrue(out.endswith(b"2 entry fixed.\n"), out)
        self.assertEqual(sorted(os.listdir(self.path("d"))), [b"sub", b"zC"])


if __name__ == "__main__":
    unittest.main()
