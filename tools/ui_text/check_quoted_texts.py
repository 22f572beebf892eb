#!/usr/bin/env python3
"""Lists the texts in double quotes of Markdown documents that no string literal of the
sources holds: the captions, tool tips, help texts and alerts a document gives and the
code lacks.

Every "..." on a line of a document (outside code spans too) is one text; \\r, \\n and \\\\
in it are C escapes, as the sources write them. A text counts as present when it lies
inside one string literal of a .cpp or .h file under the source folders, adjacent literals
joined ("a" "b" is "ab"). A text with a printf field (%d, %s, %g ...) matches any value in
that field, and a literal with one matches any text there.

Texts of fewer than --min-length characters (keys and short words, too many to tell apart
from code words) and those listed in an --explained file are left out. Each line of that
file is a text, a tab and why the code does not hold it; lines starting with # are
comments. Usage:
    check_quoted_texts.py DOC.md... --sources src --explained tools/ui_text/absent_texts.tsv
Prints one line per missing text: the heading of the document section it is in, then the
text; exits 1 when any text is missing.

With --stale it checks the --explained file itself (no documents needed): it prints each text
the file explains as absent that the sources now hold, and exits 1 when there is any, so the
file keeps showing only what is really missing.
"""
import argparse
import os
import re
import sys

QUOTED = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A C string literal (no raw strings in the sources), with what separates it from the next.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
JOIN_GAP = re.compile(r'^\s*$')
PRINTF_FIELD = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:l|ll|z|h)?[diuxXfgeEcsp]")


def source_literals(folders):
    """Every string literal of the sources, adjacent ones joined."""
    out = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if not name.endswith((".cpp", ".h", ".inc")):
                    continue
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as source:
                    text = source.read()
                out.extend(joined_literals(text))
    return out


def strip_comments(text):
    # Line comments may hold quotes ("...") that are no literals; a // inside a literal is
    # kept by skipping literals first.
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            # A string or character literal, kept whole up to its closing quote.
            j = i + 1
            while j < len(text) and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = len(text) if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = len(text) if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def joined_literals(text):
    text = strip_comments(text)
    out = []
    current = None
    last_end = 0
    for match in LITERAL.finditer(text):
        if current is not None and JOIN_GAP.match(text[last_end:match.start()]):
            current += match.group(1)
        else:
            if current is not None:
                out.append(current)
            current = match.group(1)
        last_end = match.end()
    if current is not None:
        out.append(current)
    return out


def pattern_of(text):
    """A regular expression of the text in which printf fields match anything."""
    parts = []
    last = 0
    for field in PRINTF_FIELD.finditer(text):
        parts.append(re.escape(text[last:field.start()]))
        # A field stays inside one literal: the joined literals are separated by NULs.
        parts.append("[^\x00]*?")
        last = field.end()
    parts.append(re.escape(text[last:]))
    return re.compile("".join(parts), re.DOTALL)


def printf_literals(literals):
    """The literals with a printf field, each with the length of its fixed words and its
    pattern, made once for all the texts looked up."""
    return [(len(PRINTF_FIELD.sub("", lit)), pattern_of(lit)) for lit in literals if PRINTF_FIELD.search(lit)]


def present(text, formats, joined):
    if text in joined:
        return True
    if PRINTF_FIELD.search(text) and pattern_of(text).search(joined):
        return True
    # A literal with a printf field stands for every text it can print, when its fixed
    # words make most of the text (a bare "%s" stands for nothing).
    return any(2 * fixed >= len(text) and pattern.fullmatch(text) for fixed, pattern in formats)


def document_texts(path):
    heading = ""
    with open(path, encoding="utf-8") as doc:
        for line in doc:
            if line.startswith("# "):
                heading = line[2:].strip()
            for match in QUOTED.finditer(line):
                yield heading, match.group(1)


def read_explained(path):
    explained = {}
    if path is None:
        return explained
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            text, _, why = line.partition("\t")
            explained[text] = why
    return explained


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("documents", nargs="*")
    parser.add_argument("--sources", action="append", default=None)
    parser.add_argument("--explained")
    parser.add_argument("--min-length", type=int, default=12)
    parser.add_argument("--stale", action="store_true")
    args = parser.parse_args()
    if not args.stale and not args.documents:
        parser.error("documents are needed unless --stale is given")
    literals = source_literals(args.sources or ["src"])
    # One text to search in; the separator never occurs in a literal.
    joined = "\x00".join(literals)
    formats = printf_literals(literals)
    explained = read_explained(args.explained)
    if args.stale:
        stale = [text for text in explained if present(text, formats, joined)]
        for text in stale:
            print(f"held by the sources\t{text}")
        print(f"{len(stale)} texts explained as absent are present", file=sys.stderr)
        return 1 if stale else 0
    missing = 0
    seen = set()
    for path in args.documents:
        for heading, text in document_texts(path):
            if len(text) < args.min_length or text in explained or (heading, text) in seen:
                continue
            seen.add((heading, text))
            if present(text, formats, joined):
                continue
            print(f"{heading}\t{text}")
            missing += 1
    print(f"{missing} texts missing", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
