"""End-to-end cases on a real NTFS volume: an image made with mkntfs and
mounted with ntfs-3g, the FUSE driver through which Linux reaches NTFS disks,
once with the names that Windows refuses refused (windows_names) and once
with lowntfs-3g ignoring the case of names (ignore_case). ntfs-3g takes
neither renameat2's RENAME_NOREPLACE nor a search by handle the way a local
file system does, so these cases run the rename fallbacks and the reading
threads against the file system that they are for.

Needs root, /dev/fuse, mkntfs and ntfs-3g (Debian package ntfs-3g); skipped,
with the reason, elsewhere.
"""

import os
import shutil
import subprocess
import unittest

from e2e_journal_test import made_renames, read_journal
from e2e_test import LINUX, Tree

SEARCH_PATH = os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"])


def missing():
    """Why the volume cannot be made here, or None."""
    if not LINUX:
        return "NTFS through ntfs-3g is a Linux case"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse, which ntfs-3g needs"
    if os.geteuid() != 0:
        return "mounting an image with ntfs-3g needs root"
    for tool in ("mkntfs", "ntfs-3g", "lowntfs-3g"):
        if shutil.which(tool, path=SEARCH_PATH) is None:
            return f"no {tool}: apt-get install ntfs-3g"
    return None


def tool(name):
    return shutil.which(name, path=SEARCH_PATH)


def broken(name, kind):
    """The name as the kind misreads it."""
    if kind.startswith("utf8-as-"):
        return name.encode("utf-8").decode(kind[len("utf8-as-"):])
    written, read = kind.split("-read-as-")
    return name.encode(written).decode(read)


KINDS = [
    ("utf8-as-cp1252", ["café", "résumé", "Ångström"]),
    ("utf8-as-cp1251", ["Привет", "Москва"]),
    ("utf8-as-cp1250", ["Žluťoučký", "Żółw", "Kraków"]),
    ("cp1251-read-as-cp1252", ["Привет мир"]),
]


@unittest.skipIf(missing(), missing())
class NtfsVolume(Tree):
    def setUp(self):
        super().setUp()
        self.image = self.path("volume.img")
        with open(self.image, "wb") as file:
            file.truncate(64 << 20)
        subprocess.run([tool("mkntfs"), "-F", "-Q", "-q", "-L", "glyphmend", self.image],
                       check=True, capture_output=True)
        self.volume = self.path("vol")
        os.mkdir(self.volume)
        self.mounted = False

    def tearDown(self):
        self.unmount()
        super().tearDown()

    def mount(self, driver="ntfs-3g", options="windows_names"):
        subprocess.run([tool(driver), "-o", options, self.image, self.volume], check=True,
                       capture_output=True)
        self.mounted = True

    def unmount(self):
        if self.mounted:
            subprocess.run(["umount", self.volume], check=True)
            self.mounted = False

    def names(self, directory):
        return sorted(os.fsdecode(name) for name in os.listdir(self.path(directory)))

    @staticmethod
    def report_lines(out, top):
        """The run's lines, with the top's path as on the volume, in an order
        of their own: NTFS lists a directory's names sorted, the local file
        system in another order."""
        return sorted(out.replace(f"local/{top}".encode(), f"vol/{top}".encode()).splitlines())

    def test_the_kinds_repair_names_as_on_a_local_disk(self):
        self.mount()
        for kind, names in KINDS:
            with self.subTest(kind=kind):
                runs = {}
                for place in ("vol", "local"):
                    top = f"{place}/{kind}"
                    self.make(*[f"{top}/{broken(name, kind)}/{broken(name, kind)}.txt"
                                for name in names])
                    dry = self.run_tool("fix", "-r", "-d", f"-recode={kind}", top)
                    real = self.run_tool("fix", "-r", f"-recode={kind}", top)
                    self.assertEqual((real.status, real.err), (0, b""), real.out)
                    runs[place] = [self.report_lines(dry.out, kind),
                                   self.report_lines(real.out, kind), sorted(self.snapshot(top))]
                self.assertEqual(runs["vol"], runs["local"])
                self.assertIn(f"{len(names) * 2} entry fixed.".encode(), real.out)
                self.assertEqual(self.names(f"vol/{kind}"), sorted(names))
                for name in names:
                    self.assertEqual(self.names(f"vol/{kind}/{name}"), [f"{name}.txt"])

    def test_a_clash_with_an_existing_name(self):
        self.mount()
        self.make("vol/t/caf\u00c3\u00a9", "vol/t/caf\u00e9", "vol/t/d/r\u00c3\u00a9sum\u00c3\u00a9")
        stopped = self.run_tool("fix", "-r", "-recode=utf8-as-cp1252", "vol/t")
        self.assertEqual(stopped.status, 1)
        self.assertTrue(stopped.out.endswith(b"Error on rename! ErrNo:17 (Target file exists)"),
                        stopped.out)
        going_on = self.run_tool("fix", "-r", "-k", "-recode=utf8-as-cp1252", "vol/t")
        self.assertEqual(going_on.status, 1)
        self.assertIn(b"Error on rename! ErrNo:17 (Target file exists)\n", going_on.out)
        self.assertTrue(going_on.out.endswith(b"1 entry fixed.\n1 entry failed.\n"), going_on.out)
        self.assertEqual(self.names("vol/t"), ["caf\u00c3\u00a9", "caf\u00e9", "d"])
        self.assertEqual(self.names("vol/t/d"), ["r\u00e9sum\u00e9"])
        with open(self.path("vol/t/caf\u00e9"), "rb") as file:
            self.assertEqual(file.read(), "content of vol/t/caf\u00e9".encode())

    def test_a_clash_that_only_the_case_makes_where_case_is_ignored(self):
        self.mount("lowntfs-3g", "ignore_case")
        self.make("vol/t/cafe", "vol/t/zafe")
        # z -> C: "zafe" becomes "Cafe", which names "cafe" here.
        self.write_map("0,122=>0,67;")
        result = self.run_tool("fix", "-k", "-map=map.txt", "vol/t")
        self.assertIn(b"Error on rename! ErrNo:17 (Target file exists)\n", result.out)
        self.assertTrue(result.out.endswith(b"0 entry fixed.\n1 entry failed.\n"), result.out)
        self.assertEqual(self.names("vol/t"), ["cafe", "zafe"])

    def test_the_journal_on_the_volume_and_undo(self):
        self.mount()
        tree = [f"vol/t/{broken(name, 'utf8-as-cp1252')}/{broken(name, 'utf8-as-cp1252')}.txt"
                for name in ("café", "résumé", "naïve", "Ærø")]
        self.make(*tree)
        before = self.snapshot(b"vol/t")
        fixed = self.run_tool("fix", "-r", "-recode=utf8-as-cp1252", "-log=vol/run.jsonl", "vol/t")
        self.assertEqual(fixed.status, 0, fixed.out)
        self.assertEqual(len(made_renames(read_journal(self.path("vol/run.jsonl"))[2])), 8)
        self.assertNotEqual(self.snapshot(b"vol/t"), before)
        undone = self.run_tool("undo", "vol/run.jsonl")
        self.assertEqual(undone.status, 0, undone.out)
        self.assertTrue(undone.out.endswith(b"8 entry undone.\n0 entry left.\n"), undone.out)
        self.assertEqual(self.snapshot(b"vol/t"), before)

    def test_a_name_of_255_units(self):
        self.mount()
        longest = "_" + "a" * 254
        self.make(f"vol/t/{longest}")
        self.write_map("0,95=>0,45;")  # "_" -> "-"
        result = self.run_tool("fix", "-map=map.txt", "vol/t")
        self.assertEqual(result.status, 0, result.out)
        self.assertEqual(self.names("vol/t"), ["-" + "a" * 254])

    def test_names_that_ntfs_refuses(self):
        self.mount()
        # "_" -> ":" makes a name with a colon, "!" -> "." one with a final
        # dot, "#" -> "n" the device name "con".
        self.make("vol/t/a_b", "vol/t/a!", "vol/t/co#")
        self.write_map("0,95=>0,58;", "0,33=>0,46;", "0,35=>0,110;")
        stopped = self.run_tool("fix", "-map=map.txt", "vol/t")
        self.assertEqual(stopped.status, 1)
        self.assertTrue(stopped.out.endswith(b"Error on rename! ErrNo:22 "), stopped.out)
        going_on = self.run_tool("fix", "-k", "-map=map.txt", "vol/t")
        self.assertEqual(going_on.status, 1)
        self.assertEqual(going_on.out.count(b"Error on rename! ErrNo:22 Invalid argument\n"), 3)
        self.assertTrue(going_on.out.endswith(b"0 entry fixed.\n3 entry failed.\n"), going_on.out)
        self.assertEqual(self.names("vol/t"), ["a!", "a_b", "co#"])


if __name__ == "__main__":
    unittest.main()
