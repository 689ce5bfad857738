"""The meant names of bench/recode_judge, by source and language. Nothing of
this is committed: each source is read where the machine holds it.

  cldr      what the recoding rule is tuned on: the CLDR texts that
            tools/langstats leaves out of the language tables (one in eight),
            made into names
  project   held out: the hand-written names of tests/recode_names.py
  catalogs  held out: the translated messages of the programs installed on
            the machine (/usr/share/locale/LANG/LC_MESSAGES/*.mo, without the
            iso-codes catalogs, whose names of countries and languages CLDR
            holds too), made into names: phrases of one to four words, some
            with a number or an extension
  manpages  held out: the translated manual pages installed on the machine
            (/usr/share/man/LANG/man*/*), their running text without the
            formatter's requests and escapes, made into names the same way

A text becomes names by losing its format directives, markup and keyboard
accelerators and by splitting at the punctuation that ends a phrase; a phrase
of up to four words is a name, a longer one gives its words two or three at a
time. Only names with a letter beyond ASCII are kept, and none that is itself
UTF-8 misread as CP1252 or Latin-1 (some catalogs and manual pages hold such
text), at most `cap` a language, picked by a hash of the name so that every
run picks the same.
"""

import gettext
import glob
import gzip
import os
import re
import sys
import unicodedata
import zlib

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "langstats"))

import langstats  # noqa: E402
import recode_names  # noqa: E402

CLDR = "/usr/share/unicode/cldr"
LOCALE = "/usr/share/locale"
MAN = "/usr/share/man"

# The model's languages and the folders of /usr/share/locale that hold them.
CATALOG_FOLDERS = {"no": ["nb", "no"], "sr_Latn": ["sr@latin", "sr@Latn"], "sr": ["sr"]}

# The project's names are labelled by language; "nordic" holds Danish,
# Swedish, Norwegian, Icelandic and Finnish names.
PROJECT_LANGUAGES = {"nordic": "nordic"}

EXTENSIONS = [".txt", ".pdf", ".jpg", ".docx", ".odt", ".xlsx", ".mp3", ".png"]

FORMAT = re.compile(r"%(\d+\$)?[-#0 +']*(\d+|\*)?(\.\d+)?[hlLqjzt]*[diouxXeEfFgGaAcspnm%]"
                    r"|\$\{[^}]*\}|\{[^}]*\}|<[^>]*>|&[a-z]+;|\\[ntr]|@\w+@")
PHRASE_END = re.compile(r"[.:;!?()\[\]\"“”«»„‚‘’,…|/\\*=#<>{}\n\t]+")
NOT_IN_NAMES = set("/\\:*?\"<>|")


def stable_hash(text):
    return zlib.crc32(text.encode("utf-8"))


def has_letter_beyond_ascii(text):
    return any(ord(c) > 0x7F and unicodedata.category(c)[0] == "L" for c in text)


def phrases(text):
    text = FORMAT.sub(" ", unicodedata.normalize("NFC", text))
    # Keyboard accelerators: "_Open", "&Save".
    text = re.sub(r"[_&](?=\w)", "", text)
    for phrase in PHRASE_END.split(text):
        words = phrase.split()
        if not words:
            continue
        if len(words) <= 4:
            yield " ".join(words)
            continue
        step = 2 + stable_hash(phrase) % 2
        for start in range(0, len(words), step):
            yield " ".join(words[start:start + step])


def dressed(name):
    """Some names carry an extension, some a number."""
    h = stable_hash(name)
    if h % 3 == 0:
        name += EXTENSIONS[h // 3 % len(EXTENSIONS)]
    elif h % 7 == 1:
        name += f" {2000 + h % 25}"
    return name


def is_misread_utf8(name):
    """Whether the text is itself UTF-8 read as CP1252 or Latin-1
    ("versiÃ³n"), as some translations hold: such a text is no correct name,
    and repairing it is no false positive."""
    for page in ("cp1252", "latin-1"):
        try:
            decoded = name.encode(page).decode("utf-8")
        except UnicodeError:
            continue
        if decoded != name:
            return True
    return False


def usable(name):
    return (3 <= len(name) <= 60 and not set(name) & NOT_IN_NAMES and
            all(unicodedata.category(c)[0] != "C" for c in name) and
            name[-1] not in " ." and name[0] != " " and has_letter_beyond_ascii(name) and
            not is_misread_utf8(name))


def pick(names, cap):
    unique = sorted(set(n for n in names if usable(n)), key=lambda n: (stable_hash(n), n))
    return unique[:cap]


def cldr_names(language, cap):
    texts = [t for t in langstats.texts_of(CLDR, language) if langstats.is_left_out(language, t)]
    return pick((dressed(p) for t in texts for p in phrases(t)), cap)


def catalog_texts(language):
    folders = CATALOG_FOLDERS.get(language, [language])
    for folder in folders:
        for path in sorted(glob.glob(os.path.join(LOCALE, folder, "LC_MESSAGES", "*.mo"))):
            if os.path.basename(path).startswith("iso_"):
                continue
            try:
                with open(path, "rb") as file:
                    catalog = gettext.GNUTranslations(file)._catalog
            except (OSError, UnicodeDecodeError, gettext.error if hasattr(gettext, "error")
                    else Exception):
                continue
            for key, text in catalog.items():
                if key and isinstance(text, str):
                    yield text


MAN_FOLDERS = {"no": ["nb", "no"], "pt": ["pt", "pt_BR"], "sr_Latn": []}

# Font changes, named characters and strings, and the other escapes of the
# formatter, which no running text holds.
ROFF_ESCAPE = re.compile(r"\\(f(\[[^]]*\]|\(..|.)|\(..|\[[^]]*\]|\*(\(..|\[[^]]*\]|.)|[-e&|^ 0c%~])")
# Requests whose arguments are running text: headings and font macros.
ROFF_TEXT_REQUEST = re.compile(r"^\.(SH|SS|B|I|BR|RB|BI|IB|IR|RI|SM|SB)\s+")


def manpage_lines(path):
    opener = gzip.open if path.endswith(".gz") else open
    try:
        with opener(path, "rb") as file:
            text = file.read().decode("utf-8")
    except (OSError, UnicodeDecodeError, EOFError):
        return
    for line in text.splitlines():
        text_request = ROFF_TEXT_REQUEST.match(line)
        if text_request:
            line = line[text_request.end():].replace('"', " ")
        elif line.startswith((".", "'")):
            continue
        yield ROFF_ESCAPE.sub(" ", line)


def manpage_names(language, cap):
    folders = MAN_FOLDERS.get(language, [language])
    paths = sorted(p for folder in folders
                   for p in glob.glob(os.path.join(MAN, folder, "man*", "*")))
    return pick((dressed(p) for path in paths for line in manpage_lines(path)
                 for p in phrases(line)), cap)


def catalog_names(language, cap):
    return pick((dressed(p) for t in catalog_texts(language) for p in phrases(t)), cap)


def project_names():
    """(language, name) for every meant name of tests/recode_names.py."""
    return [(PROJECT_LANGUAGES.get(language, language), name)
            for language, name in recode_names.meant_names() if not name.isascii()]


def available():
    """{source: whether the machine holds it}."""
    return {"cldr": os.path.exists(os.path.join(CLDR, "common", "main")), "project": True,
            "catalogs": os.path.isdir(LOCALE), "manpages": os.path.isdir(MAN)}


def names_by_language(source, languages, cap):
    """{language: [names]} of a source."""
    if source == "project":
        found = {}
        for language, name in project_names():
            found.setdefault(language, []).append(name)
        return found
    make = {"cldr": cldr_names, "catalogs": catalog_names, "manpages": manpage_names}[source]
    found = {}
    for language in languages:
        names = make(language, cap)
        if names:
            found[language] = names
    return found
