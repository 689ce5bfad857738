"""Measures whole-name recoding on the corpus with a built program, on real
directories: how many repairable names each kind repairs, how many correct
names it changes, and how often detect names a kind that repairs a whole
single-kind folder of names that their kind repairs. Used by e2e_recode_corpus_test.py and bench/recode_judge.
"""

import collections
import os
import re
import subprocess

import recode_corpus

CHUNK = 40
SUGGESTION = re.compile(rb"glyphmend fix (?:-r )?-d -recode=(\S+) ")
AMBIGUOUS = re.compile(rb"\nNames that two kinds or more repair equally well, left alone: (\d+)\r?\n")


class Figures:
    def __init__(self):
        self.repaired = collections.Counter()   # by (kind, held out)
        self.repairable = collections.Counter()
        self.wrong = collections.Counter()      # changed, but not into the meant name
        self.unrepairable_changed = collections.Counter()
        # Names whose undefined bytes show as U+FFFD: how many come back.
        self.replaced_repaired = collections.Counter()
        self.replaced_total = collections.Counter()
        self.correct_changed = collections.Counter()  # by kind
        self.correct_total = collections.Counter()
        self.changed_examples = collections.defaultdict(list)
        self.missed_examples = collections.defaultdict(list)
        # Correct names that stand among the broken ones of each folder.
        self.mixed_changed = collections.Counter()
        self.mixed_total = collections.Counter()
        self.mixed_examples = []
        # The cases that fix -recode with their kind repaired.
        self.repaired_cases = set()
        self.detect_right = 0
        self.detect_total = 0
        self.detect_misses = []

    def recall(self, held_out=None):
        keys = [k for k in self.repairable if held_out is None or k[1] == held_out]
        total = sum(self.repairable[k] for k in keys)
        return sum(self.repaired[k] for k in keys) / total if total else 1.0, total

    def false_positive_rate(self):
        total = sum(self.correct_total.values())
        return sum(self.correct_changed.values()) / total if total else 0.0, total


def run(command, *arguments, cwd):
    def once():
        return subprocess.run(command + [os.fsencode(a) for a in arguments], cwd=cwd,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    completed = once()
    # On a loaded machine Wine now and then fails to start a program and ends
    # with status 1 and nothing printed, which fix -d and detect never do: such
    # a run is made once more.
    if (completed.returncode != 0 and not completed.stdout + completed.stderr
            and os.path.basename(command[0]).startswith("wine")):
        completed = once()
    return completed


def usable(cases, windows):
    if not windows:
        return cases
    return [c for c in cases if not c.kind.startswith("raw-") and c.fits_windows()]


def unique_in_folder(cases):
    """Leaves out cases whose broken or meant name another case of the folder
    already has, case-insensitively, as Windows compares names."""
    seen, kept = set(), []
    for case in cases:
        keys = {case.disk_name().lower(), case.meant.encode("utf-8").lower()}
        if keys & seen:
            continue
        seen |= keys
        kept.append(case)
    return kept


MIXED = 4


def mixed_names(cases, start, correct):
    """A few correct names for a folder, none of them a name of its cases."""
    taken = {c.meant.encode("utf-8").lower() for c in cases} | {c.disk_name().lower() for c in cases}
    picked = []
    for i in range(len(correct)):
        name = correct[(start * 7 + i * 13) % len(correct)]
        if name.encode("utf-8").lower() not in taken and len(picked) < MIXED:
            picked.append(name)
    return picked


def lay_out(folder, cases, correct=()):
    """Writes the cases into subfolders of CHUNK names, with a few correct
    names among them; returns (path, case) and (path, correct name)."""
    placed, mixed = [], []
    for start in range(0, len(cases), CHUNK):
        sub = os.path.join(folder, f"{start // CHUNK:03}")
        os.makedirs(sub)
        chunk = cases[start:start + CHUNK]
        for case in chunk:
            path = os.path.join(os.fsencode(sub), case.disk_name())
            with open(path, "wb") as file:
                file.write(b"x")
            placed.append((sub, case))
        for name in mixed_names(chunk, start, correct) if correct else []:
            with open(os.path.join(sub, name), "wb") as file:
                file.write(b"x")
            mixed.append((sub, name))
    return placed, mixed


def judge_folder(placed, figures, kind):
    for sub, case in placed:
        names = set(os.listdir(os.fsencode(sub)))
        key = (kind, case.held_out)
        meant = case.meant.encode("utf-8")
        if case.repairable:
            figures.repairable[key] += 1
            if meant in names:
                figures.repaired[key] += 1
                figures.repaired_cases.add(id(case))
            else:
                figures.missed_examples[kind].append(case)
                if case.disk_name() not in names:
                    figures.wrong[key] += 1
        elif case.disk_name() not in names and meant not in names:
            figures.unrepairable_changed[key] += 1
        if case.display == "replace" and case.lossy:
            figures.replaced_total[kind] += 1
            figures.replaced_repaired[kind] += int(meant in names)


def measure_repairs(command, work, cases, figures, correct):
    by_kind = collections.defaultdict(list)
    for case in cases:
        by_kind[(case.kind, case.layers, case.display)].append(case)
    for (kind, layers, display), group in sorted(by_kind.items()):
        folder = os.path.join(work, "fix", f"{kind}-{layers}-{display}")
        placed, mixed = lay_out(folder, unique_in_folder(group), correct)
        result = run(command, "fix", "-r", "-recode=" + kind, folder, cwd=work)
        assert result.returncode == 0, (kind, result.stdout[-2000:], result.stderr)
        judge_folder(placed, figures, kind)
        for sub, name in mixed:
            figures.mixed_total[kind] += 1
            if os.fsencode(name) not in set(os.listdir(os.fsencode(sub))):
                figures.mixed_changed[kind] += 1
                figures.mixed_examples.append((kind, name))


def changed_names(output):
    return re.findall(rb'^ "(.*)" -> "(.*)"$', output, re.M)


def measure_correct(command, work, names, kinds, figures):
    folder = os.path.join(work, "correct")
    os.makedirs(folder)
    for name in names:
        with open(os.path.join(folder, name), "wb") as file:
            file.write(b"x")
    for kind in kinds:
        result = run(command, "fix", "-d", "-recode=" + kind, folder, cwd=work)
        assert result.returncode == 0, (kind, result.stderr)
        changes = changed_names(result.stdout)
        figures.correct_changed[kind] += len(changes)
        figures.correct_total[kind] += len(names)
        figures.changed_examples[kind] += changes


def detect_folders(cases, per_kind, repaired):
    """Folders of six names broken one way that their kind repairs, and two
    correct ones: whether detect finds a kind as good as the right one, apart
    from what the right one misses."""
    by_kind = collections.defaultdict(list)
    for case in cases:
        if case.repairable and id(case) in repaired:
            by_kind[(case.kind, case.layers)].append(case)
    folders = []
    correct = recode_corpus.correct_cases()
    for (kind, layers), group in sorted(by_kind.items()):
        group = unique_in_folder(group)
        step = max(1, len(group) // (6 * per_kind))
        for i in range(per_kind):
            picked = group[i * 6 * step:(i * 6 + 6) * step:step]
            if len(picked) < 3:
                break
            extra = [correct[(len(folders) * 7 + j * 31) % len(correct)] for j in range(2)]
            folders.append((kind, picked, extra))
    return folders


def measure_detect(command, work, cases, figures, per_kind):
    folders = detect_folders(cases, per_kind, figures.repaired_cases)
    for index, (kind, picked, extra) in enumerate(folders):
        folder = os.path.join(work, "detect", f"{index:04}")
        os.makedirs(folder)
        for case in picked:
            with open(os.path.join(os.fsencode(folder), case.disk_name()), "wb") as file:
                file.write(b"x")
        for name in extra:
            if name.encode("utf-8").lower() not in {c.meant.encode().lower() for c in picked}:
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(b"x")
        result = run(command, "detect", folder, cwd=work)
        assert result.returncode == 0, (result.returncode, folder, result.stdout[-500:], result.stderr)
        found = SUGGESTION.search(result.stdout)
        figures.detect_total += 1
        if found is None:
            figures.detect_misses.append((kind, None))
            continue
        suggested = found.group(1).decode()
        ambiguous = AMBIGUOUS.search(result.stdout)
        left_alone = int(ambiguous.group(1)) if ambiguous else 0
        fixed = run(command, "fix", "-recode=" + suggested, folder, cwd=work)
        names = set(os.listdir(os.fsencode(folder)))
        # The command repairs every name but those that detect lists as
        # ambiguous, which it leaves as they are.
        repaired = sum(c.meant.encode("utf-8") in names for c in picked)
        untouched = sum(c.disk_name() in names for c in picked)
        if (fixed.returncode == 0 and repaired + untouched == len(picked) and
                untouched <= left_alone):
            figures.detect_right += 1
        else:
            figures.detect_misses.append((kind, suggested))


def measure(command, work, windows, detect_per_kind):
    figures = Figures()
    cases = usable(recode_corpus.broken_cases(), windows)
    correct = recode_corpus.correct_cases()
    if windows:
        correct = [n for n in correct if not set(n) & recode_corpus.NOT_ON_WINDOWS]
    measure_repairs(command, work, cases, figures, correct)
    kinds = sorted({c.kind for c in cases} | set(all_detect_kinds(windows)))
    measure_correct(command, work, correct, kinds, figures)
    measure_detect(command, work, cases, figures, detect_per_kind)
    return figures


def all_detect_kinds(windows):
    """Every kind that detect tries, spelled as the corpus spells them."""
    pages = ["cp437", "cp850", "cp852", "cp855", "cp857", "cp862", "cp866", "cp874", "cp932",
             "cp936", "cp949", "cp950", "cp1250", "cp1251", "cp1252", "cp1253", "cp1254",
             "cp1255", "cp1256", "cp1257", "cp1258", "koi8-r", "koi8-u", "mac-roman", "cp737",
             "cp775", "cp861", "cp865", "mac-cyrillic"] + [
                 f"iso-8859-{n}" for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 16)]
    kinds = ["utf8-as-" + page for page in pages]
    kinds += [f"{w}-read-as-{r}" for w, r in recode_corpus.READ_AS]
    if not windows:
        kinds += ["raw-" + page for page in pages]
    return kinds


def report_lines(figures):
    lines = []
    for part, held_out in (("tuned on", False), ("held out", True), ("all", None)):
        rate, total = figures.recall(held_out)
        lines.append(f"recall ({part}): {rate:.2%} of {total} repairable names")
    rate, total = figures.false_positive_rate()
    lines.append(f"correct names changed: {sum(figures.correct_changed.values())} of {total} "
                 f"({rate:.3%})")
    mixed = sum(figures.mixed_total.values())
    lines.append(f"correct names among broken ones changed: "
                 f"{sum(figures.mixed_changed.values())} of {mixed}")
    lines.append(f"detect: {figures.detect_right} of {figures.detect_total} single-kind folders")
    lines.append(f"names whose undefined bytes show as U+FFFD, repaired: "
                 f"{sum(figures.replaced_repaired.values())} of "
                 f"{sum(figures.replaced_total.values())}")
    for kind in sorted({k for k, _ in figures.repairable}):
        repaired = figures.repaired[(kind, False)] + figures.repaired[(kind, True)]
        total = figures.repairable[(kind, False)] + figures.repairable[(kind, True)]
        lines.append(f"  {kind}: {repaired}/{total}, correct changed "
                     f"{figures.correct_changed[kind]}")
    return lines
