#!/usr/bin/env python3
"""Writes the language tables of whole-name recoding
(src/language/language_tables.inc) from Unicode CLDR's locale data:

    langstats.py [--cldr DIR] > src/language/language_tables.inc

For each language of the list below, the text that CLDR holds in it: the
names of languages, scripts, territories, time zones, cities, months and days,
units and calendar fields (common/main/LANG.xml), the names and keywords of
emoji and symbols (common/annotations/LANG.xml) and the names of regions
(common/subdivisions/LANG.xml). Every run of letters of the language's script
in that text is a word; the tables count, for each language, its letters,
the pairs and the triples of letters in its words, a word's start and end
counting as a letter of their own. A letter of the language's standard
alphabet (its exemplar characters) that its text never holds counts half,
and none is less likely than a sixteenth of the alphabet's average letter.
The costs are Witten-Bell estimates: a letter after two letters is
estimated from how often it follows them, interpolated with its estimate
after the last letter alone by how many different letters follow them.

An apostrophe between two letters ("d’Oyo", "l'aigua") parts two words,
and a middle dot between two letters joins two of a Catalan word
("col·lecció"): for each language, how often each stands between two
letters of its text, for every word of it, gives its cost there; French
writes an apostrophe in one word of forty, Latvian in one of five
thousand, and the middle dot is Catalan's alone.

Japanese, Chinese (both scripts) and Korean write no words apart, and hold
thousands of characters: the tables count how often each of their
characters (Han, kana, Hangul) comes in their text, one at a time.

One text in eight (by a hash of the locale and the text) is left out of the
counts: bench/recode_judge makes the names that it tunes on from exactly those
texts, so that the figures of the tuning are not measured on what the tables
were made of.

DIR defaults to /usr/share/unicode/cldr (Debian's unicode-cldr-core).
"""

import argparse
import collections
import math
import os
import re
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree
import zlib

# Languages and the script of their words, in the order of the table; at most
# 64. Norwegian is CLDR's "no" (Bokmål), Serbian in Latin letters sr_Latn.
LANGUAGES = [
    ("en", "latin"), ("fr", "latin"), ("de", "latin"), ("es", "latin"), ("pt", "latin"),
    ("it", "latin"), ("nl", "latin"), ("ca", "latin"), ("gl", "latin"), ("eu", "latin"),
    ("da", "latin"), ("sv", "latin"), ("no", "latin"), ("is", "latin"), ("fo", "latin"),
    ("fi", "latin"), ("et", "latin"), ("lv", "latin"), ("lt", "latin"), ("pl", "latin"),
    ("cs", "latin"), ("sk", "latin"), ("sl", "latin"), ("hr", "latin"), ("bs", "latin"),
    ("sr_Latn", "latin"), ("hu", "latin"), ("ro", "latin"), ("sq", "latin"), ("mt", "latin"),
    ("ga", "latin"), ("cy", "latin"), ("br", "latin"), ("lb", "latin"), ("af", "latin"),
    ("tr", "latin"), ("az", "latin"), ("vi", "latin"),
    ("ru", "cyrillic"), ("uk", "cyrillic"), ("be", "cyrillic"), ("bg", "cyrillic"),
    ("sr", "cyrillic"), ("mk", "cyrillic"),
    ("el", "greek"), ("he", "hebrew"), ("ar", "arabic"), ("fa", "arabic"), ("ur", "arabic"),
    ("th", "thai"),
    ("ja", "cjk"), ("zh", "cjk"), ("zh_Hant", "cjk"), ("ko", "cjk"),
]
assert len(LANGUAGES) <= 64

# The elements whose text is words of the language, not patterns or codes.
WORDS_ELEMENTS = {
    "annotation", "axisName", "caseMinimalPairs", "characterLabel", "characterLabelPattern",
    "codePattern", "compoundUnitPattern1", "day", "dayPeriod", "daylight", "displayName", "era",
    "exemplarCity", "featureName", "genderMinimalPairs", "generic", "key", "language",
    "measurementSystemName", "month", "ordinalMinimalPairs", "perUnitPattern",
    "pluralMinimalPairs", "regionFormat", "relative", "relativePeriod", "relativeTimePattern",
    "script", "standard", "styleName", "subdivision", "territory", "type", "unitPattern",
    "unitPrefixPattern", "variant",
}

PARTS = ("main", "annotations", "subdivisions")
LEFT_OUT = 8
# Costs are written in quarters of a bit, at most 255.
STEPS_PER_BIT = 4
BOUNDARY = 0
# The letter number of any letter after a context, whose cost is the
# context's backoff cost.
ANY = 1023
# A letter of a language's standard alphabet is at least this many times
# less likely than the alphabet's average letter.
ALPHABET_FLOOR = 16
# The ordinal indicators and the micro sign are letters to Unicode, but signs
# in names.
NOT_LETTERS = {"\u00aa", "\u00ba", "\u00b5"}


def is_left_out(locale, text):
    return zlib.crc32(f"{locale}\0{text}".encode("utf-8")) % LEFT_OUT == 0


# Letters that languages write alike, counted as one: s and t with a comma
# below and with a cedilla (Romanian writes either, and code pages hold one
# or the other), the final sigma and sigma.
SAME_LETTERS = {"\u015f": "\u0219", "\u0163": "\u021b", "\u03c2": "\u03c3"}


def fold(character):
    """The letter that the tables count for a character of either case."""
    if character in ("\u0130", "I"):
        return "i"
    lower = character.lower()
    lower = lower if len(lower) == 1 else character
    return SAME_LETTERS.get(lower, lower)


def script_of(character):
    try:
        name = unicodedata.name(character)
    except ValueError:
        return None
    for script in ("LATIN", "CYRILLIC", "GREEK", "HEBREW", "ARABIC", "THAI"):
        if name.startswith(script):
            return script.lower()
    return None


def is_letter(character):
    return unicodedata.category(character)[0] == "L" and character not in NOT_LETTERS


def is_mark(character):
    return unicodedata.category(character)[0] == "M"


def texts_of(cldr, locale):
    """Every distinct text of the language, in file order."""
    seen = set()
    for part in PARTS:
        path = os.path.join(cldr, "common", part, locale + ".xml")
        if not os.path.exists(path):
            continue
        for element in ElementTree.parse(path).iter():
            if element.tag not in WORDS_ELEMENTS or not element.text:
                continue
            for piece in re.sub(r"\{\d\}", " ", element.text).split("|"):
                piece = unicodedata.normalize("NFC", piece.strip())
                if piece and piece not in seen:
                    seen.add(piece)
                    yield piece


def words_of(text, script):
    """Runs of letters (and the marks that follow them), folded, of words
    written wholly in the script."""
    words, word = [], []
    for character in text + " ":
        if is_letter(character) or (word and is_mark(character)):
            word.append(fold(character))
            continue
        if word:
            words.append("".join(word))
            word = []
    return [w for w in words if all(script_of(c) == script for c in w if is_letter(c))]


def is_cjk(character):
    code = ord(character)
    return (0x3040 <= code <= 0x30FF or 0x3400 <= code <= 0x4DBF or 0x4E00 <= code <= 0x9FFF or
            0xF900 <= code <= 0xFAFF or 0xAC00 <= code <= 0xD7A3 or 0x20000 <= code <= 0x2FFFF)


def count_cjk(cldr, locale):
    counts = collections.Counter()
    for text in texts_of(cldr, locale):
        if not is_left_out(locale, text):
            counts.update(c for c in text if is_cjk(c))
    return counts


def exemplar_letters(cldr, locale):
    """The letters of the language's standard exemplar set, folded."""
    path = os.path.join(cldr, "common", "main", locale + ".xml")
    for element in ElementTree.parse(path).iter("exemplarCharacters"):
        if element.get("type") is None and element.text:
            body = re.sub(r"\{[^}]*\}", " ", element.text.strip()[1:-1])
            body = re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), body)
            letters = set()
            for item in body.split():
                if len(item) == 3 and item[1] == "-":
                    letters |= {chr(c) for c in range(ord(item[0]), ord(item[2]) + 1)}
                else:
                    letters |= set(item)
            return {fold(c) for c in letters if is_letter(c) or is_mark(c)}
    return set()


# The signs that stand between two letters of a word, each kind with the
# characters that write it.
INNER_SIGNS = (("apostrophe", "'\u2019\u02bc"), ("middle dot", "\u00b7"))
# The cost of an inner sign in a language of no words apart (the CJK ones).
INNER_SIGN_DEFAULT = 60


def inner_signs_of(text):
    """How often each of INNER_SIGNS stands between two letters of the text."""
    found = [0] * len(INNER_SIGNS)
    for i in range(1, len(text) - 1):
        if is_letter(text[i - 1]) and is_letter(text[i + 1]):
            for kind, (_, characters) in enumerate(INNER_SIGNS):
                if text[i] in characters:
                    found[kind] += 1
    return found


class Counts:
    def __init__(self):
        self.singles = collections.Counter()
        self.pairs = collections.Counter()
        self.triples = collections.Counter()
        self.pair_contexts = collections.Counter()
        self.triple_contexts = collections.Counter()
        self.words = 0
        self.inner_signs = [0] * len(INNER_SIGNS)

    def add_text(self, text, script):
        for word in words_of(text, script):
            self.add_word(word)
        for kind, found in enumerate(inner_signs_of(text)):
            self.inner_signs[kind] += found

    def add_word(self, word):
        self.words += 1
        padded = [BOUNDARY] + list(word) + [BOUNDARY]
        for letter in padded[1:]:
            self.singles[letter] += 1
        for i in range(len(padded) - 1):
            self.pairs[tuple(padded[i:i + 2])] += 1
            self.pair_contexts[padded[i]] += 1
        for i in range(len(padded) - 2):
            self.triples[tuple(padded[i:i + 3])] += 1
            self.triple_contexts[tuple(padded[i:i + 2])] += 1


def count_language(cldr, locale, script):
    counts = Counts()
    for text in texts_of(cldr, locale):
        if not is_left_out(locale, text):
            counts.add_text(text, script)
    return counts


def inner_sign_costs(counts):
    """The cost of each inner sign in the language, by how often it stands
    between two letters for each word of its text."""
    if counts.words == 0:
        return [INNER_SIGN_DEFAULT] * len(INNER_SIGNS)
    return [cost((found + 0.5) / (counts.words + 1)) for found in counts.inner_signs]


def cost(probability):
    return min(255, max(0, round(-math.log2(probability) * STEPS_PER_BIT)))


def language_costs(counts, alphabet, number):
    """{key: cost} of one language: Witten-Bell estimates, each context's
    estimate interpolated with the shorter context's. A seen letter after a
    context costs its estimate; an unseen one the context's backoff cost (the
    letter ANY after it) plus its cost after the shorter context."""
    singles = {c: float(n) for c, n in counts.singles.items()}
    for letter in alphabet:
        singles[letter] = singles.get(letter, 0.0) + 0.5
    total = sum(singles.values())
    single_p = {c: n / total for c, n in singles.items()}
    # CLDR's texts are names of things, and leave some letters of the
    # alphabet rare that the language's words hold often (the Italian "ò").
    floor = 1 / (ALPHABET_FLOOR * max(1, len(alphabet)))
    for letter in alphabet:
        single_p[letter] = max(single_p[letter], floor)

    def kinds_after(pairs_or_triples, width):
        followers = collections.Counter()
        for gram in pairs_or_triples:
            followers[gram[:width]] += 1
        return followers

    pair_kinds = kinds_after(counts.pairs, 1)
    triple_kinds = kinds_after(counts.triples, 2)
    pair_p = {}
    for (a, b), n in counts.pairs.items():
        seen, kinds = counts.pair_contexts[a], pair_kinds[(a,)]
        pair_p[(a, b)] = (n + kinds * single_p.get(b, 0.0)) / (seen + kinds)
    costs = {}
    for c, p in single_p.items():
        costs[1 << 30 | number[c]] = cost(p)
    for (a, b), p in pair_p.items():
        costs[2 << 30 | number[a] << 10 | number[b]] = cost(p)
    for (a,), kinds in pair_kinds.items():
        costs[2 << 30 | number[a] << 10 | ANY] = cost(kinds / (counts.pair_contexts[a] + kinds))
    for (a, b, c), n in counts.triples.items():
        seen, kinds = counts.triple_contexts[(a, b)], triple_kinds[(a, b)]
        costs[3 << 30 | number[a] << 20 | number[b] << 10 | number[c]] = cost(
            (n + kinds * pair_p[(b, c)]) / (seen + kinds))
    for (a, b), kinds in triple_kinds.items():
        seen = counts.triple_contexts[(a, b)]
        costs[3 << 30 | number[a] << 20 | number[b] << 10 | ANY] = cost(kinds / (seen + kinds))
    return costs


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cldr", default="/usr/share/unicode/cldr")
    arguments = parser.parse_args()
    version_file = os.path.join(arguments.cldr, "common", "dtd", "ldml.dtd")
    if not os.path.exists(version_file):
        sys.exit(f"langstats: no CLDR data in {arguments.cldr} (apt-get install unicode-cldr-core)")
    with open(version_file, encoding="utf-8") as dtd:
        version = re.search(r'cldrVersion CDATA #FIXED "([^"]+)"', dtd.read()).group(1)

    counted = []
    cjk = []
    for language, (locale, script) in enumerate(LANGUAGES):
        if script == "cjk":
            characters = count_cjk(arguments.cldr, locale)
            for c in exemplar_letters(arguments.cldr, locale):
                if is_cjk(c):
                    characters[c] += 0.5
            total = sum(characters.values())
            cjk += [(ord(c), language, cost(n / total)) for c, n in characters.items()]
            counted.append((Counts(), set()))
            continue
        counts = count_language(arguments.cldr, locale, script)
        alphabet = {c for c in exemplar_letters(arguments.cldr, locale)
                    if script_of(c) == script or is_mark(c)}
        counted.append((counts, alphabet))

    letters = sorted({c for counts, alphabet in counted for c in alphabet}
                     | {c for counts, _ in counted for c in counts.singles if c != BOUNDARY})
    number = {letter: i + 1 for i, letter in enumerate(letters)}
    number[BOUNDARY] = 0
    assert len(letters) < ANY

    rows = collections.defaultdict(list)
    for language, (counts, alphabet) in enumerate(counted):
        for key, value in language_costs(counts, alphabet, number).items():
            rows[key].append((language, value))

    out = sys.stdout
    out.write("// Language tables of whole-name recoding. Written by tools/langstats from\n"
              f"// Unicode CLDR {version} (Unicode-DFS-2016); do not edit.\n"
              "// clang-format off\n")
    out.write("inline constexpr ModelLanguage model_languages[] = {\n")
    for locale, script in LANGUAGES:
        out.write(f'    {{"{locale}", script_{"han_kana" if script == "cjk" else script}}},\n')
    out.write("};\n")
    out.write("// The cost of " + " and of ".join(f"an inner {name}" for name, _ in INNER_SIGNS) +
              " in each language.\n")
    out.write(f"inline constexpr std::uint8_t inner_sign_costs[][{len(INNER_SIGNS)}] = {{\n")
    for (locale, _), (counts, _) in zip(LANGUAGES, counted):
        out.write(f"    {{{', '.join(str(c) for c in inner_sign_costs(counts))}}},  // {locale}\n")
    out.write("};\n")
    out.write("inline constexpr CjkCharacter cjk_characters[] = {\n")
    for code, language, value in sorted(cjk):
        out.write(f"    {{0x{code:04X}, {language}, {value}}},\n")
    out.write("};\n")
    # Every code point that folds to a letter of the tables, with its number.
    out.write("inline constexpr ModelLetter model_letters[] = {\n")
    for code in range(0x30000):
        character = chr(code)
        if not (is_letter(character) or is_mark(character)):
            continue
        folded = fold(character)
        if folded in number and folded != BOUNDARY:
            out.write(f"    {{0x{code:04X}, {number[folded]}}},\n")
    out.write("};\n")
    keys = sorted(rows)
    out.write("inline constexpr std::uint32_t ngram_keys[] = {\n")
    for i in range(0, len(keys), 8):
        out.write("    " + " ".join(f"0x{k:08X}," for k in keys[i:i + 8]) + "\n")
    out.write("};\n")
    out.write("inline constexpr std::uint8_t ngram_row_lengths[] = {\n")
    for i in range(0, len(keys), 24):
        out.write("    " + " ".join(f"{len(rows[k])}," for k in keys[i:i + 24]) + "\n")
    out.write("};\n")
    entries = [language << 8 | value for k in keys for language, value in sorted(rows[k])]
    out.write("inline constexpr std::uint16_t ngram_entries[] = {\n")
    for i in range(0, len(entries), 12):
        out.write("    " + " ".join(f"0x{e:04X}," for e in entries[i:i + 12]) + "\n")
    out.write("};\n// clang-format on\n")
    print(f"langstats: {len(letters)} letters, {len(keys)} keys, {len(entries)} entries",
          file=sys.stderr)


if __name__ == "__main__":
    main()
