#!/usr/bin/env python3
"""Writes the glyphmend map nfd-to-nfc.map on standard output.

One pair rule for each step of the canonical composition of Unicode: a
character and the combining mark that follows it become the precomposed
character, so that a name in decomposed form (NFD, as macOS writes names)
comes back in composed form (NFC). A character with two marks composes in two
steps, one per rename of the walker. The steps come from Python's unicodedata:
every BMP character whose canonical decomposition is exactly two BMP
characters and which NFC keeps (composition exclusions and singletons do not
survive NFC), and the Hangul syllables, which Unicode composes by rule.

    makenfc.py > maps/nfd-to-nfc.map

With --table it writes, from the same steps, the composition data with which
whole-name recoding composes the names that it decodes from CP1258 (where
the code page writes tone marks as combining marks): each step both ways, and
the canonical combining class of every BMP character that has one.

    makenfc.py --table > src/recoding/nfc_table.inc
"""

import sys
import unicodedata

# The conjoining jamo of Unicode's Hangul composition (chapter 3.12).
HANGUL_BASE, L_BASE, V_BASE, T_BASE = 0xAC00, 0x1100, 0x1161, 0x11A7
L_COUNT, V_COUNT, T_COUNT = 19, 21, 28


def canonical_pair(code):
    """The two characters that the character composes from, or None."""
    fields = unicodedata.decomposition(chr(code)).split()
    if len(fields) != 2 or fields[0].startswith("<"):
        return None
    first, second = (int(field, 16) for field in fields)
    if first > 0xFFFF or second > 0xFFFF:
        return None
    # An excluded composition decomposes under NFC too, so NFC changes it.
    if unicodedata.normalize("NFC", chr(code)) != chr(code):
        return None
    assert unicodedata.normalize("NFC", chr(first) + chr(second)) == chr(code)
    return first, second


def hangul_steps():
    """L + V -> LV, then LV + T -> LVT."""
    for l_index in range(L_COUNT):
        for v_index in range(V_COUNT):
            lv = HANGUL_BASE + (l_index * V_COUNT + v_index) * T_COUNT
            yield (L_BASE + l_index, V_BASE + v_index), lv
    for l_index in range(L_COUNT):
        for v_index in range(V_COUNT):
            lv = HANGUL_BASE + (l_index * V_COUNT + v_index) * T_COUNT
            for t_index in range(1, T_COUNT):
                yield (lv, T_BASE + t_index), lv + t_index


def steps():
    for code in range(0x10000):
        if 0xD800 <= code < 0xE000 or HANGUL_BASE <= code < HANGUL_BASE + 11172:
            continue
        pair = canonical_pair(code)
        if pair is not None:
            yield pair, code
    yield from hangul_steps()


def unit_bytes(code):
    return f"{code >> 8},{code & 0xFF}"


HEADER = """\
# Repairs names in decomposed form (NFD, as macOS writes them and its archives
# keep them) into composed form (NFC): one pair rule for each step of Unicode's
# canonical composition, from a character and the combining mark after it to
# the precomposed character. A character with two marks composes in two steps,
# one rename each: "e" with U+0323 and U+0302 becomes "ẹ" with U+0302, then "ệ".
# Hangul syllables compose from their jamo the same way: L+V, then LV+T.
# BMP characters only; composition exclusions are left out, as NFC leaves them.
# Example: "Cafe" with U+0301 becomes "Café".
# No rule has a source that a correct name can hold: NFC composes every pair.
# {count} rules. Made by: makenfc
# maps/regenerate writes every map of the folder again.
"""


TABLE_HEADER = """\
// Written by tools/makenfc/makenfc.py --table from Python's unicodedata
// (Unicode {version}); do not edit. The steps of Unicode's canonical
// composition within the BMP (a character and the mark after it, and what they
// compose into), by the pair and by the composed character, and the canonical
// combining class of every BMP character that has one. Hangul syllables,
// which compose by rule, are not listed.
"""


def write_table(out):
    pairs = [(pair, composed) for pair, composed in steps()
             if not HANGUL_BASE <= composed < HANGUL_BASE + 11172]
    out.write(TABLE_HEADER.format(version=unicodedata.unidata_version))
    out.write("\ninline constexpr CompositionStep composition_by_pair[] = {\n")
    for (first, second), composed in sorted(pairs):
        out.write(f"    {{0x{first:04X}, 0x{second:04X}, 0x{composed:04X}}},\n")
    out.write("};\n\ninline constexpr CompositionStep composition_by_result[] = {\n")
    for (first, second), composed in sorted(pairs, key=lambda step: step[1]):
        out.write(f"    {{0x{first:04X}, 0x{second:04X}, 0x{composed:04X}}},\n")
    out.write("};\n\ninline constexpr CombiningClass combining_classes[] = {\n")
    for code in range(0x10000):
        if 0xD800 <= code < 0xE000:
            continue
        klass = unicodedata.combining(chr(code))
        if klass:
            out.write(f"    {{0x{code:04X}, {klass}}},\n")
    out.write("};\n")


def main():
    out = sys.stdout
    if sys.argv[1:] == ["--table"]:
        write_table(out)
        return
    rules = list(steps())
    out.write(HEADER.format(count=len(rules)))
    for (first, second), composed in rules:
        out.write(f"{unit_bytes(first)},{unit_bytes(second)}=>{unit_bytes(composed)};\n")


if __name__ == "__main__":
    main()
