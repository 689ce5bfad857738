"""End-to-end: whole-name recoding judged on the corpus (recode_corpus.py) with
the built program on real directories. Each kind must repair at least 97% of
the names that can be repaired, on the part the rule was tuned on and on the
part held out; change at most 1 in 500 correct names; turn no name whose
misreading lost something (U+FFFD for a byte) into a wrong one; and detect must
suggest a command that repairs a whole single-kind folder of names that their
kind repairs, but for the names it lists as ambiguous, which the command
leaves as they are, for at least 95% of them.
Under Wine the raw kinds and the names that Windows cannot hold are left out.
"""

import os
import sys
import tempfile
import unittest

import recode_measure
from e2e_test import COMMAND, WINDOWS


# The corpus measures what recoding repairs; CI's run of the end-to-end suite
# under valgrind, which looks for memory errors and would take an hour over
# the corpus, leaves it to the other runs.
@unittest.skipIf(os.environ.get("GLYPHMEND_SKIP_CORPUS"), "GLYPHMEND_SKIP_CORPUS is set")
class RecodeCorpus(unittest.TestCase):
    def test_repairs_correct_names_and_detect(self):
        with tempfile.TemporaryDirectory(prefix="glyphmend-corpus-") as work:
            figures = recode_measure.measure(COMMAND, work, WINDOWS,
                                             detect_per_kind=3)
        print("\n" + "\n".join(recode_measure.report_lines(figures)), file=sys.stderr)
        for held_out in (False, True):
            rate, total = figures.recall(held_out)
            self.assertGreater(total, 2000)
            self.assertGreaterEqual(rate, 0.97, f"held out: {held_out}")
        rate, total = figures.false_positive_rate()
        self.assertGreater(total, 30000)
        self.assertLessEqual(rate, 1 / 500, dict(figures.changed_examples))
        mixed = sum(figures.mixed_total.values())
        self.assertGreater(mixed, 500)
        self.assertLessEqual(sum(figures.mixed_changed.values()) / mixed, 1 / 500,
                             figures.mixed_examples)
        self.assertEqual(sum(figures.unrepairable_changed.values()), 0)
        self.assertGreaterEqual(figures.detect_right / figures.detect_total, 0.95,
                                figures.detect_misses)


if __name__ == "__main__":
    unittest.main()
