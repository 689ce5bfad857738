"""The recoding corpus: the names of recode_names.py broken in each way that
names really break, with Python's codecs.

A byte that a code page leaves undefined reads as the unit of the same
value, as Windows reads it. A case is lossy when the misreading lost
something (a byte sequence that the code page cannot read became U+FFFD);
a raw case is ambiguous when its bytes happen to be valid UTF-8, since such
a name reads as UTF-8 and no rule can tell it from a correct one. Neither
counts among the names that must be repaired.

Every fourth meant name (by a hash of the name) is held out: the rule was
tuned on the others, and the figures are reported for both parts.
"""

import zlib

from recode_names import correct_names, meant_names

CODECS = {
    "mac-roman": "mac_roman", "koi8-r": "koi8_r", "koi8-u": "koi8_u",
    **{f"iso-8859-{n}": f"iso8859_{n}" for n in (1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15)},
}
DOUBLE_BYTE = ("cp932", "cp936", "cp949", "cp950")

UTF8_AS = ["cp1252", "iso-8859-1", "cp1250", "cp1251", "cp1253", "cp1254", "cp1257", "cp437",
           "cp850", "cp852", "cp866", "iso-8859-2", "mac-roman", "koi8-r", "cp932", "cp936",
           "cp949", "cp950"]
TWICE = ["cp1252", "cp1250", "cp1251", "cp437"]
READ_AS = [("cp852", "cp437"), ("cp866", "cp437"), ("cp852", "cp850"), ("cp1250", "cp1252"),
           ("cp1251", "cp1252"), ("cp1253", "cp1252"), ("koi8-r", "cp1251"), ("cp866", "cp1251"),
           ("cp932", "cp1252"), ("cp936", "cp1252"), ("cp949", "cp1252"), ("cp950", "cp1252"),
           ("cp932", "cp437"), ("cp936", "cp850")]
RAW = ["cp1252", "cp1250", "cp1251", "cp866", "cp437", "cp850", "cp852", "iso-8859-1",
       "iso-8859-2", "koi8-r", "cp932", "cp936", "cp949", "cp950"]

# Characters that a Windows name cannot hold.
NOT_ON_WINDOWS = set('\\/:*?"<>|') | {chr(c) for c in range(32)}


def codec(page):
    return CODECS.get(page, page)


def decode_byte(byte, page):
    if page == "cp936" and byte == 0x80:
        return "\u20ac"  # GBK as Windows reads it
    try:
        text = bytes([byte]).decode(codec(page))
    except UnicodeDecodeError:
        return chr(byte)
    # Python reads some undefined bytes of the East Asian pages as private use.
    return chr(byte) if "\ue000" <= text <= "\uf8ff" else text


def decode(data, page):
    """Decodes bytes as Windows does, U+FFFD for a sequence it cannot read."""
    if page not in DOUBLE_BYTE:
        return "".join(decode_byte(b, page) for b in data)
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


def encode(text, page):
    """The bytes of a text in a code page, or None when it cannot hold it.
    Python's East Asian codecs write some signs by a look-alike ("£" as the
    bytes of "￡"): a name that does not come back whole was never written in
    that page."""
    try:
        data = text.encode(codec(page))
    except UnicodeEncodeError:
        return None
    return data if decode(data, page) == text else None


def utf8_as(text, page):
    return decode(text.encode("utf-8"), page)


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
    it broke. repairable: neither lossy nor ambiguous, and not ASCII."""

    def __init__(self, kind, layers, language, meant, broken):
        self.kind, self.layers, self.language, self.meant = kind, layers, language, meant
        self.broken = broken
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


def broken_cases():
    cases = []
    for language, name in meant_names():
        if name.isascii():
            continue
        for page in UTF8_AS:
            cases.append(Case("utf8-as-" + page, 1, language, name, utf8_as(name, page)))
        for page in TWICE:
            cases.append(Case("utf8-as-" + page, 2, language, name,
                              utf8_as(utf8_as(name, page), page)))
        for written, read in READ_AS:
            data = encode(name, written) if region_writes(language, written) else None
            if data is not None:
                cases.append(Case(f"{written}-read-as-{read}", 1, language, name,
                                  decode(data, read)))
        for page in RAW:
            data = encode(name, page) if region_writes(language, page) else None
            if data is not None:
                cases.append(Case("raw-" + page, 1, language, name, data))
    return cases


def kinds_of(cases):
    return sorted({case.kind for case in cases})


def correct_cases():
    return [name for name in correct_names() if not name.isascii()]
