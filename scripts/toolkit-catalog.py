#!/usr/bin/env python3
"""Writes the part of the toolkit's catalog (a .po, from msgunfmt) that the given programs can ask
for: the messages whose text is in one of them. A program built with the toolkit statically holds
the text of every message it can translate; the whole catalog has some 1,900, most for parts of the
toolkit it never links, and the toolkit reads and converts each one at every start.

Usage: toolkit-catalog.py CATALOG.po OUTPUT.po PROGRAM.exe [PROGRAM.exe ...]"""
import re
import sys


def entries(text):
    """The catalog's entries, each as its lines; the header first."""
    entry = []
    for line in text.splitlines():
        if not line.strip():
            if entry:
                yield entry
            entry = []
        else:
            entry.append(line)
    if entry:
        yield entry


def unquote(lines, keyword):
    """The text of a keyword's string, which may go on over several quoted lines."""
    out, inside = [], False
    for line in lines:
        if line.startswith(keyword + " "):
            inside = True
            line = line[len(keyword) + 1:]
        elif not line.startswith('"'):
            inside = False
            continue
        if inside:
            out.append(line.strip()[1:-1])
    if not out:
        return None
    raw = "".join(out)
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r", "a": "\a", "b": "\b",
               "f": "\f", "v": "\v"}
    return re.sub(r'\\(.)', lambda m: escapes.get(m.group(1), m.group(1)), raw)


def main():
    catalog, output, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    held = b"".join(open(p, "rb").read() for p in programs)
    kept = []
    for i, entry in enumerate(entries(open(catalog, encoding="utf-8").read())):
        msgid = unquote(entry, "msgid")
        if i == 0 and msgid == "":
            kept.append(entry)  # the header: the charset, the plural forms
            continue
        # As the toolkit's code holds it: narrow (`_()`, `wxTRANSLATE`) or wide (`wxT()`).
        if msgid and (msgid.encode("utf-8") + b"\0" in held or
                      msgid.encode("utf-16-le") + b"\0\0" in held):
            kept.append(entry)
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n\n".join("\n".join(e) for e in kept) + "\n")
    print("%d of the toolkit's messages kept" % (len(kept) - 1))


if __name__ == "__main__":
    main()
