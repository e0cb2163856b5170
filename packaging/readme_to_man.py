#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Turns sections of README.md into the man pages jqreader(1) and jqtool(1).

usage: readme_to_man.py README.md PAGE VERSION DATE DOCDIR OUT.1

The README is the one source: each page is a NAME line, a SYNOPSIS, and README sections taken
whole under the man headings below. A section that is missing from the README stops the build.
Handles the Markdown the README uses: paragraphs, ### headings, pipe tables (as tagged
paragraphs), "- " lists, fenced code, `code`, **bold**, *italics* and [links](...).

The pages describe the installed programs. A block (up to the next blank line) after a line
"<!-- not in the man page ... -->" is about the sources and left out. A link to a guide in
docs/ names the guide as installed beside the package's other docs (DOCDIR); a link to another
place of the README or of the sources keeps its words only, and an "(above)" or "(below)" that
points into the README is dropped.
"""
import re
import sys

PAGES = {
    "jqreader": {
        "name": "read an issue of an electronic magazine",
        "synopsis": [r"\fBjqreader\fR [\fIISSUE\fR] [\fBnointro\fR]",
                     r"\fBjqreader\fR \fB\-\-help\fR | \fB\-\-version\fR"],
        "sections": [
            ("DESCRIPTION", "Using the reader"),
            ("ENVIRONMENT", "Machine settings"),
            ("INPUT SCRIPTS", "Input scripts"),
            ("FILES", "Installed files"),
        ],
        "see_also": "jqtool",
    },
    "jqtool": {
        "name": "make and check issues of an electronic magazine",
        "synopsis": [r"\fBjqtool\fR \fICOMMAND\fR [\fIARGUMENT\fR...]",
                     r"\fBjqtool\fR [\fICOMMAND\fR] \fB\-\-help\fR",
                     r"\fBjqtool\fR \fB\-\-version\fR"],
        "sections": [
            ("DESCRIPTION", "jqtool"),
            ("DOCUMENT SOURCE FORMAT", "Document source format"),
            ("FILES", "Installed files"),
        ],
        "see_also": "jqreader",
    },
}


def escape(text, literal=False):
    """Roff-escapes plain text; literal text (code) also keeps its minus signs."""
    out = []
    for ch in text:
        if ch == "\\":
            out.append(r"\e")
        elif ch == "-" and literal:
            out.append(r"\-")
        elif ord(ch) > 127:
            out.append(r"\[u%04X]" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


DOCDIR = "share/doc/jqreader"
SKIP = re.compile(r"\s*<!-- not in the man page\b.*-->\s*$")


def link(words, target):
    """A link's words as the page shows them: an address is kept beside them, a guide is named
    where it is installed, anything else of the README or the sources is words only."""
    if "://" in target:
        return "%s <%s>" % (words, target)
    guide = re.fullmatch(r"docs/([A-Za-z0-9_]+\.md)", target)
    if guide:
        name = guide.group(1)
        return "%s (in %s)" % (name if words == target else words, DOCDIR)
    return words


def inline(text):
    """Markdown inline markup to roff fonts; code spans are taken literally."""
    out = []
    for i, piece in enumerate(text.split("`")):
        if i % 2:
            out.append(r"\fB" + escape(piece, literal=True) + r"\fR")
            continue
        piece = re.sub(r"\s*\(\[(above|below)\]\(#[^)]*\)\)", "", piece)
        piece = re.sub(r"\[([^\]]*)\]\(([^)]*)\)", lambda m: link(m.group(1), m.group(2)), piece)
        piece = escape(piece)
        piece = re.sub(r"\*\*(.+?)\*\*", r"\\fB\1\\fR", piece)
        piece = re.sub(r"\*(.+?)\*", r"\\fI\1\\fR", piece)
        out.append(piece)
    return "".join(out)


def line(text):
    """One roff text line: a leading dot or quote would read as a request."""
    return "\\&" + text if text[:1] in (".", "'") else text


def table_cells(row):
    # Split on pipes that are neither escaped nor inside a code span.
    cells, cell, in_code, i = [], "", False, 0
    row = row.strip()[1:]
    if row.endswith("|") and not row.endswith("\\|"):
        row = row[:-1]
    while i < len(row):
        ch = row[i]
        if ch == "\\" and row[i + 1:i + 2] == "|":
            cell += "|"
            i += 2
            continue
        if ch == "`":
            in_code = not in_code
        if ch == "|" and not in_code:
            cells.append(cell.strip())
            cell = ""
        else:
            cell += ch
        i += 1
    cells.append(cell.strip())
    return cells


def convert(lines):
    """Markdown lines of one section to roff lines."""
    out, para, i = [], [], 0

    def flush():
        if para:
            out.append(".PP")
            out.extend(line(inline(p)) for p in para)
            para.clear()

    while i < len(lines):
        text = lines[i]
        stripped = text.strip()
        if SKIP.match(text):
            flush()
            while i < len(lines) and lines[i].strip():
                i += 1
            continue
        if stripped.startswith("```"):
            flush()
            out += [".PP", ".RS 4", ".nf"]
            i += 1
            while i < len(lines) and not lines[i].strip().startswith("```"):
                out.append(line(escape(lines[i], literal=True)) or r"\&")
                i += 1
            out += [".fi", ".RE"]
        elif stripped.startswith("### "):
            flush()
            out.append(".SS " + inline(stripped[4:]))
        elif stripped.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].strip().startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            for cells in rows[2:]:  # past the header and its rule
                out += [".TP", line(inline(cells[0]))]
                for n, cell in enumerate(cells[1:]):
                    if n:
                        out.append(".br")
                    out.append(line(inline(cell)))
            continue
        elif stripped.startswith("- "):
            flush()
            item = [stripped[2:]]
            while i + 1 < len(lines) and lines[i + 1].startswith("  ") and lines[i + 1].strip():
                i += 1
                item.append(lines[i].strip())
            out += [r".IP \(bu 2"] + [line(inline(t)) for t in item]
        elif not stripped:
            flush()
        else:
            para.append(stripped)
        i += 1
    flush()
    return out


def sections(readme):
    """README headings (## and ###) to the lines under them, up to the next heading of the
    same or a higher level."""
    lines = readme.splitlines()
    headings, fenced = [], False  # (line, level, title); a "#" in fenced code is no heading
    for n, text in enumerate(lines):
        if text.startswith("```"):
            fenced = not fenced
        m = None if fenced else re.match(r"(#+) (.+)", text)
        if m:
            headings.append((n, len(m.group(1)), m.group(2).strip()))
    found = {}
    for k, (start, level, title) in enumerate(headings):
        end = next((n for n, lv, _ in headings[k + 1:] if lv <= level), len(lines))
        found[title] = lines[start + 1:end]
    return found


def main():
    global DOCDIR
    if len(sys.argv) != 7 or sys.argv[2] not in PAGES:
        sys.exit("usage: readme_to_man.py README.md {%s} VERSION DATE DOCDIR OUT.1" % ",".join(PAGES))
    readme, name, version, date, DOCDIR, target = sys.argv[1:]
    page = PAGES[name]
    with open(readme, encoding="utf-8") as f:
        found = sections(f.read())

    out = ['.TH %s 1 "%s" "jqreader %s" "User Commands"' % (name.upper(), date, version),
           ".nh", ".ad l", ".SH NAME", r"%s \- %s" % (name, page["name"]), ".SH SYNOPSIS"]
    for n, synopsis in enumerate(page["synopsis"]):
        out += ([".br"] if n else []) + [synopsis]
    for heading, title in page["sections"]:
        if title not in found:
            sys.exit("%s: no section \"%s\" for %s(1)" % (readme, title, name))
        out += [".SH " + heading] + convert(found[title])
    out += [".SH SEE ALSO", r"\fB%s\fR(1)" % page["see_also"]]

    with open(target, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
