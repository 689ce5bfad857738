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

A text becomes names by losing its format directives, markup and keyboard
accelerators and by splitting at the punctuation that ends a phrase; a phrase
of up to four words is a name, a longer one gives its words two or three at a
time. Only names with a letter beyond ASCII are kept, at most `cap` a
language, picked by a hash of the name so that every run picks the same.
"""

import gettext
import glob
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


def usable(name):
    return (3 <= len(name) <= 60 and not set(name) & NOT_IN_NAMES and
            all(unicodedata.category(c)[0] != "C" for c in name) and
            name[-1] not in " ." and name[0] != " " and has_letter_beyond_ascii(name))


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


def catalog_names(language, cap):
    return pick((dressed(p) for t in catalog_texts(language) for p in phrases(t)), cap)


def project_names():
    """(language, name) for every meant name of tests/recode_names.py."""
    return [(PROJECT_LANGUAGES.get(language, language), name)
            for language, name in recode_names.meant_names() if not name.isascii()]


def available():
    return os.path.exists(os.path.join(CLDR, "common", "main")), os.path.isdir(LOCALE)


def names_by_language(source, languages, cap):
    """{language: [names]} of a source."""
    if source == "project":
        found = {}
        for language, name in project_names():
            found.setdefault(language, []).append(name)
        return found
    make = cldr_names if source == "cldr" else catalog_names
    found = {}
    for language in languages:
        names = make(language, cap)
        if names:
            found[language] = names
    return found
