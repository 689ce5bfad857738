"""The recoding corpus: the names of recode_names.py broken in each way that
names really break, with Python's codecs.

A byte that a code page leaves undefined reads as the unit of the same
value, as Windows reads most of them; where Windows reads it as a character
of its own (a private-use one: ISO-8859-8's D7, the lead byte of every
Hebrew letter in UTF-8, reads as U+F7B5), the names are broken that way too,
and where applications show U+FFFD for it, once more (display "replace").
Such a name is lossy, and counts apart: how many of them come back, and
none may come back wrong. A case is lossy when the misreading lost
something (a byte sequence that the code page cannot read became U+FFFD);
a raw case is ambiguous when its bytes happen to be valid UTF-8, since such
a name reads as UTF-8 and no rule can tell it from a correct one. Neither
counts among the names that must be repaired.

Every fourth meant name (by a hash of the name) is held out: the rule was
tuned on the others, and the figures are reported for both parts.
"""

import os
import unicodedata
import zlib

from recode_names import correct_names, meant_names

CODECS = {
    "mac-roman": "mac_roman", "koi8-r": "koi8_r", "koi8-u": "koi8_u",
    "mac-cyrillic": "mac_cyrillic",
    **{f"iso-8859-{n}": f"iso8859_{n}" for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 16)},
}
NUMBERS = {"mac-roman": 10000, "mac-cyrillic": 10007, "koi8-r": 20866, "koi8-u": 21866,
           **{f"iso-8859-{n}": 28590 + n for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 16)}}
DOUBLE_BYTE = ("cp932", "cp936", "cp949", "cp950")

UTF8_AS = ["cp1252", "iso-8859-1", "cp1250", "cp1251", "cp1253", "cp1254", "cp1257", "cp437",
           "cp850", "cp852", "cp866", "iso-8859-2", "mac-roman", "koi8-r", "cp932", "cp936",
           "cp949", "cp950",
           # Pages whose undefined bytes UTF-8 leads fall on.
           "iso-8859-8", "cp1255", "iso-8859-7", "iso-8859-6", "cp1256", "cp874", "iso-8859-11",
           "cp857", "iso-8859-3", "cp1258",
           "cp737", "cp775", "cp861", "cp865", "iso-8859-16", "mac-cyrillic"]
TWICE = ["cp1252", "cp1250", "cp1251", "cp437"]
READ_AS = [("cp852", "cp437"), ("cp866", "cp437"), ("cp852", "cp850"), ("cp1250", "cp1252"),
           ("cp1251", "cp1252"), ("cp1253", "cp1252"), ("koi8-r", "cp1251"), ("cp866", "cp1251"),
           ("cp932", "cp1252"), ("cp936", "cp1252"), ("cp949", "cp1252"), ("cp950", "cp1252"),
           ("cp932", "cp437"), ("cp936", "cp850"),
           ("cp737", "cp437"), ("cp775", "cp437"), ("cp861", "cp437"), ("cp865", "cp437"),
           ("cp861", "cp850"), ("cp737", "cp1253"), ("cp1253", "cp737"),
           ("cp775", "cp1257"), ("cp1257", "cp775"), ("cp861", "cp1252"), ("cp1252", "cp861"),
           ("cp865", "cp1252"), ("cp1252", "cp865"), ("mac-cyrillic", "cp1251"),
           ("cp1251", "mac-cyrillic"), ("iso-8859-16", "cp1250"), ("iso-8859-16", "cp1252"),
           ("cp1258", "cp1252")]
RAW = ["cp1252", "cp1250", "cp1251", "cp866", "cp437", "cp850", "cp852", "iso-8859-1",
       "iso-8859-2", "koi8-r", "cp932", "cp936", "cp949", "cp950", "cp737", "cp775", "cp861",
       "cp865", "iso-8859-16", "mac-cyrillic", "cp1258"]
DISPLAYS = ("value", "windows", "replace")

# Characters that a Windows name cannot hold.
NOT_ON_WINDOWS = set('\\/:*?"<>|') | {chr(c) for c in range(32)}


def codec(page):
    return CODECS.get(page, page)


def number_of(page):
    return NUMBERS.get(page) or int(page[2:])


def windows_readings():
    """{page number: {byte: unit}}: what Windows reads a byte as where it
    reads it as a private-use character (tools/bytedisplays)."""
    path = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools",
                        "bytedisplays", "windows_bytes.txt")
    readings, page = {}, None
    with open(path, encoding="ascii") as file:
        for line in file:
            fields = line.split()
            if fields[0] == "page":
                page = readings.setdefault(int(fields[1]), {})
            elif len(fields[2]) == 4 and "E000" <= fields[2] <= "F8FF":
                page[int(fields[0], 16)] = chr(int(fields[2], 16))
    return readings


WINDOWS_READINGS = windows_readings()


def decode_byte(byte, page, display="value"):
    if page == "cp936" and byte == 0x80:
        return "\u20ac"  # GBK as Windows reads it
    try:
        text = bytes([byte]).decode(codec(page))
    except UnicodeDecodeError:
        text = None
    # Python reads some undefined bytes of the East Asian pages as private use.
    if text is not None and not "\ue000" <= text <= "\uf8ff":
        return text
    if display == "windows":
        return WINDOWS_READINGS.get(number_of(page), {}).get(byte, chr(byte))
    return "\ufffd" if display == "replace" else chr(byte)


def decode(data, page, display="value"):
    """Decodes bytes as Windows does, U+FFFD for a sequence it cannot read;
    an undefined byte as display says."""
    if page not in DOUBLE_BYTE:
        return "".join(decode_byte(b, page, display) for b in data)
    out, i = [], 0
    while i < len(data):
        try:
            single = data[i:i + 1].decode(codec(page))
            out.append(chr(data[i]) if "\ue000" <= single <= "\uf8ff" else single)
            i += 1
            continue
        except UnicodeDecodeError:
            pass
        try:
            pair = data[i:i + 2].decode(codec(page))
            # A private-use pair is a character that only one machine knew.
            out.append("\ufffd" if "\ue000" <= pair <= "\uf8ff" else pair)
            i += 2
        except UnicodeDecodeError:
            out.append("\ufffd")
            i += 1
    return "".join(out)


TONE_MARKS = "\u0300\u0301\u0303\u0309\u0323"


def cp1258_characters(character):
    """A character in CP1258 as glibc's iconv writes it: itself, or the
    letter with the marks that the page holds composed, then the tone mark."""
    try:
        return character.encode("cp1258")
    except UnicodeEncodeError:
        pass
    marks = unicodedata.normalize("NFD", character)
    tones = "".join(m for m in marks if m in TONE_MARKS)
    base = unicodedata.normalize("NFC", "".join(m for m in marks if m not in TONE_MARKS))
    return (base + tones).encode("cp1258")


def encode(text, page):
    """The bytes of a text in a code page, or None when it cannot hold it.
    Python's East Asian codecs write some signs by a look-alike ("£" as the
    bytes of "￡"): a name that does not come back whole was never written in
    that page."""
    try:
        if page == "cp1258":
            data = b"".join(cp1258_characters(c) for c in text)
        else:
            data = text.encode(codec(page))
    except UnicodeEncodeError:
        return None
    back = decode(data, page)
    if page == "cp1258":
        back = unicodedata.normalize("NFC", back)
    return data if back == text else None


def utf8_as(text, page, display="value"):
    return decode(text.encode("utf-8"), page, display)


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


# Names in an East Asian code page come from machines of that region.
REGION = {"cp932": ("ja", "symbols"), "cp936": ("zh", "symbols"), "cp949": ("ko", "symbols"),
          "cp950": ("zh", "symbols")}


def region_writes(language, page):
    return page not in REGION or language in REGION[page]


def held_out(name):
    return zlib.crc32(name.encode("utf-8")) % 4 == 0


class Case:
    """A meant name, its broken form (text, or bytes for a raw name) and how
    it broke: the kind, the layers, and how undefined bytes were shown.
    repairable: neither lossy nor ambiguous, and not ASCII."""

    def __init__(self, kind, layers, language, meant, broken, display="value"):
        self.kind, self.layers, self.language, self.meant = kind, layers, language, meant
        self.broken, self.display = broken, display
        text = broken if isinstance(broken, str) else None
        self.lossy = text is not None and "\ufffd" in text and "\ufffd" not in meant
        self.ambiguous = isinstance(broken, bytes) and is_utf8(broken)
        self.repairable = not self.lossy and not self.ambiguous and broken != meant
        self.held_out = held_out(meant)

    def disk_name(self):
        return self.broken if isinstance(self.broken, bytes) else self.broken.encode("utf-8")

    def fits_windows(self):
        text = self.broken if isinstance(self.broken, str) else None
        return (text is not None and not (set(text) & NOT_ON_WINDOWS) and
                not set(self.meant) & NOT_ON_WINDOWS and text[-1] not in " ." and
                self.meant[-1] not in " .")


def displayed(kind, language, name, show):
    """The cases of a name broken one way, once for each display of its
    undefined bytes that makes another name of it."""
    cases, seen = [], set()
    for display in DISPLAYS:
        broken = show(display)
        if broken not in seen:
            seen.add(broken)
            cases.append(Case(kind, 1, language, name, broken, display))
    return cases


def broken_cases():
    cases = []
    for language, name in meant_names():
        if name.isascii():
            continue
        for page in UTF8_AS:
            cases += displayed("utf8-as-" + page, language, name,
                               lambda display, page=page: utf8_as(name, page, display))
        for page in TWICE:
            cases.append(Case("utf8-as-" + page, 2, language, name,
                              utf8_as(utf8_as(name, page), page)))
        for written, read in READ_AS:
            data = encode(name, written) if region_writes(language, written) else None
            if data is not None:
                cases += displayed(f"{written}-read-as-{read}", language, name,
                                   lambda display, data=data, read=read: decode(data, read, display))
        for page in RAW:
            data = encode(name, page) if region_writes(language, page) else None
            if data is not None:
                cases.append(Case("raw-" + page, 1, language, name, data))
    # A file system keeps names of up to 255 bytes (a Thai name broken twice
    # takes more).
    return [case for case in cases if len(case.disk_name()) <= 255]


def kinds_of(cases):
    return sorted({case.kind for case in cases})


def correct_cases():
    return [name for name in correct_names() if not name.isascii()]
