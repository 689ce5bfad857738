#!/usr/bin/env python3
"""Writes src/recoding/byte_displays.inc on standard output: for every code
page that whole-name recoding knows, the bytes that some converter leaves
undefined (the holes) and every character that a byte is shown as somewhere.

A name misread in a code page holds whatever the reading program made of each
byte. Where the page defines the byte, converters mostly agree; where it does
not, each does its own thing:

- Windows' MultiByteToWideChar, as applications call it (flags 0), gives a
  private-use character (ISO-8859-8's D7 reads as U+F7B5, CP1253's AA as
  U+F8F9) or the C1 control of the same value (CP1252's 81);
- glibc's iconv and Python's codecs refuse the byte; programs then show
  U+FFFD (Python's "replace"; Java's and web browsers' decoders do the same),
  or keep the byte as an escape (Python's "surrogateescape", which a name
  written back on Linux turns into the raw byte again);
- programs that take the page for Latin-1 with changes show the character of
  the same value ("×" for ISO-8859-8's D7, also the page's own byte AA).

A few defined bytes read differently on each (ISO-8859-7's A1 is U+2018 in
iconv and U+02BD on Windows; KOI8-U's AE is "╝" and "ў"). This tool lists,
for each page, each byte's holes and every such display, from three sources:
Python's codecs, glibc's iconv (through ctypes), and what Windows gave for
each byte, as windows_bytes.exe prints it (tools/bytedisplays/windows_bytes.txt,
made under Wine, whose tables follow Windows'). A page that Windows does not
know (ISO-8859-11, ISO-8859-16) gets a built-in table from the other two,
which agree.

    tools/bytedisplays/bytedisplays.py > src/recoding/byte_displays.inc
"""

import ctypes
import ctypes.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS_BYTES = os.path.join(HERE, "windows_bytes.txt")
DOUBLE_BYTE = (932, 936, 949, 950)
# What Windows gives for a byte that it cannot read at all: no display of
# one byte in particular.
DEFAULT_CHARACTERS = ("\u003f", "\u30fb")

NAMED = {20866: ("koi8_r", "KOI8-R"), 21866: ("koi8_u", "KOI8-U"),
         10000: ("mac_roman", "MACINTOSH"), 10007: ("mac_cyrillic", "MAC-CYRILLIC")}


def python_codec(page):
    if page in NAMED:
        return NAMED[page][0]
    if 28591 <= page <= 28606:
        return f"iso8859_{page - 28590}"
    return f"cp{page}"


def iconv_name(page):
    if page in NAMED:
        return NAMED[page][1]
    if 28591 <= page <= 28606:
        return f"ISO-8859-{page - 28590}"
    return f"CP{page}"


def is_private(text):
    return text is not None and len(text) == 1 and "\ue000" <= text <= "\uf8ff"


def defined(text):
    """A reading that counts as the byte's character: one character, not
    private use."""
    return text if text is not None and len(text) == 1 and not is_private(text) else None


class Iconv:
    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]

    def decode(self, page, data):
        """The text of the bytes, converted whole and flushed (the CP1255 and
        CP1258 converters hold a letter back for a mark that may follow), or
        None."""
        converter = self.libc.iconv_open(b"UTF-16LE", iconv_name(page).encode())
        if converter == ctypes.c_void_p(-1).value or converter is None:
            return None
        try:
            source = ctypes.create_string_buffer(data, len(data))
            target = ctypes.create_string_buffer(64)
            in_ptr = ctypes.c_void_p(ctypes.addressof(source))
            out_ptr = ctypes.c_void_p(ctypes.addressof(target))
            in_left = ctypes.c_size_t(len(data))
            out_left = ctypes.c_size_t(64)
            failed = ctypes.c_size_t(-1).value
            result = self.libc.iconv(converter, ctypes.byref(in_ptr), ctypes.byref(in_left),
                                     ctypes.byref(out_ptr), ctypes.byref(out_left))
            if result == failed or result != 0 or in_left.value != 0:
                return None
            if self.libc.iconv(converter, None, None, ctypes.byref(out_ptr),
                               ctypes.byref(out_left)) == failed:
                return None
            return target.raw[:64 - out_left.value].decode("utf-16le")
        finally:
            self.libc.iconv_close(converter)


def python_decode(page, data):
    try:
        return data.decode(python_codec(page))
    except UnicodeDecodeError:
        return None


def read_windows(path):
    """{page: (known, {byte: (strict, loose)})} from windows_bytes.exe."""
    pages = {}
    current = None
    with open(path, encoding="ascii") as file:
        for line in file:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "page":
                current = {}
                pages[int(fields[1])] = (fields[2] == "known", current)
                continue

            def units(field):
                return None if field == "-" else "".join(chr(int(u, 16)) for u in field.split("+"))
            current[int(fields[0], 16)] = (units(fields[1]), units(fields[2]))
    return pages


def is_lead(page, byte, decode):
    """Whether a byte of a double-byte page starts pairs that read as
    characters (a lead whose pairs are all private use is none)."""
    if page not in DOUBLE_BYTE:
        return False
    return any(defined(decode(page, bytes([byte, trail]))) for trail in range(0x40, 0xFF))


class Page:
    def __init__(self, number):
        self.number = number
        self.holes = set()
        self.displays = set()  # (unit, byte)
        self.built_in = None


def survey(number, windows, iconv):
    page = Page(number)
    known, windows_bytes = windows[number]
    readers = [python_decode, iconv.decode]
    for byte in range(0x80, 0x100):
        readings = []  # (strict reading, what a program shows)
        for decode in readers:
            if is_lead(number, byte, decode):
                continue
            text = decode(number, bytes([byte]))
            readings.append((defined(text), text if is_private(text) else None))
        if known:
            strict, loose = windows_bytes[byte]
            lead = number in DOUBLE_BYTE and strict is None and loose in DEFAULT_CHARACTERS
            if not lead:
                shown = loose if loose not in DEFAULT_CHARACTERS else None
                readings.append((defined(strict), shown))
        if not readings:
            continue
        if any(strict is None for strict, _ in readings):
            page.holes.add(byte)
            page.displays.add((byte, byte))            # the unit of the same value
            page.displays.add((0xDC00 + byte, byte))   # the escape of the raw byte
        for strict, shown in readings:
            for text in (strict, shown):
                if text is not None and len(text) == 1:
                    page.displays.add((ord(text), byte))
    if not known:
        page.built_in = built_in_table(number, iconv)
    return page


def built_in_table(number, iconv):
    """The units of the bytes 0x80 to 0xFF, 0 for an undefined one."""
    units = []
    for byte in range(0x80, 0x100):
        mine, theirs = python_decode(number, bytes([byte])), iconv.decode(number, bytes([byte]))
        assert mine == theirs, (number, byte, mine, theirs)
        units.append(ord(defined(mine)) if defined(mine) else 0)
    return units


def own_units(page, windows, iconv):
    """Each byte's own unit where the platforms agree, so that only the units
    that differ somewhere are listed."""
    units = {}
    known, windows_bytes = windows[page.number]
    for byte in range(0x80, 0x100):
        readings = {python_decode(page.number, bytes([byte])), iconv.decode(page.number, bytes([byte]))}
        if known:
            readings.add(windows_bytes[byte][0])
        if len(readings) == 1 and defined(next(iter(readings))):
            units[byte] = ord(next(iter(readings)))
    return units


HEADER = """\
// Written by tools/bytedisplays/bytedisplays.py from Python's codecs, glibc's
// iconv and what Windows' MultiByteToWideChar gives (windows_bytes.txt, made
// under Wine); do not edit. For each code page: the bytes that some converter
// leaves undefined, every unit that a byte from 0x80 up is shown as by some
// converter where they differ, and the table of a page that Windows lacks.
"""


def write(pages, out):
    out.write(HEADER)
    out.write("\ninline constexpr ByteDisplay byte_displays[] = {\n")
    for page in pages:
        for unit, byte in sorted(page.listed):
            out.write(f"    {{{page.number}, 0x{unit:04X}, 0x{byte:02X}}},\n")
    out.write("};\n\ninline constexpr PageHoles page_holes[] = {\n")
    for page in pages:
        if not page.holes:
            continue
        words = [0, 0, 0, 0]
        for byte in page.holes:
            words[byte // 64] |= 1 << (byte % 64)
        out.write(f"    {{{page.number}, {{" + ", ".join(f"0x{w:016X}" for w in words) + "}},\n")
    out.write("};\n\ninline constexpr BuiltInPage built_in_pages[] = {\n")
    for page in pages:
        if page.built_in is None:
            continue
        out.write(f"    {{{page.number},\n     {{")
        for i, unit in enumerate(page.built_in):
            separator = "" if i == 0 else ("\n      " if i % 8 == 0 else " ")
            out.write(f"{separator}0x{unit:04X},")
        out.write("}},\n")
    out.write("};\n")


def main():
    windows = read_windows(WINDOWS_BYTES)
    iconv = Iconv()
    pages = []
    for number in windows:
        page = survey(number, windows, iconv)
        own = own_units(page, windows, iconv)
        # A byte whose only display is its own agreed unit needs no entry.
        page.listed = {(unit, byte) for unit, byte in page.displays
                       if byte in page.holes or own.get(byte) != unit}
        pages.append(page)
    pages.sort(key=lambda page: page.number)
    write(pages, sys.stdout)


if __name__ == "__main__":
    main()
